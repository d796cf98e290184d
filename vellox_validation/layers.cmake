# The rooms of the core, bottom to top, and what each may include. The build
# links each room only to these, and the layering test checks every include
# against the same table.
set(VELLOX_ROOMS core reader xml document syntax metadata model structure content colour interactive
    fonts/programs fonts validation data)

set(VELLOX_ROOM_USES_core "")
set(VELLOX_ROOM_USES_reader core)
set(VELLOX_ROOM_USES_xml core)
set(VELLOX_ROOM_USES_document core reader)
set(VELLOX_ROOM_USES_syntax core reader xml document)
set(VELLOX_ROOM_USES_metadata core xml data)
set(VELLOX_ROOM_USES_model core reader xml document syntax metadata data)
set(VELLOX_ROOM_USES_structure ${VELLOX_ROOM_USES_model} model)
set(VELLOX_ROOM_USES_content ${VELLOX_ROOM_USES_structure} structure)
set(VELLOX_ROOM_USES_colour ${VELLOX_ROOM_USES_content} content)
set(VELLOX_ROOM_USES_interactive ${VELLOX_ROOM_USES_colour} colour)
set(VELLOX_ROOM_USES_fonts/programs core)
set(VELLOX_ROOM_USES_fonts ${VELLOX_ROOM_USES_interactive} interactive fonts/programs)
set(VELLOX_ROOM_USES_validation ${VELLOX_ROOM_USES_fonts} fonts)
set(VELLOX_ROOM_USES_data core)
