/*
 * Runs every page's content, and from it gathers what the validation rules need into a
 * ContentExecutionSummary: colour spaces, fonts and shown text, ExtGStates, XObjects, marked
 * content and per-token findings. The pages it reaches include their annotation appearances, and
 * below them the form XObjects, images, tiling patterns and Type 3 glyph procedures. Executor::run
 * walks the pages; execute_page builds a ResourceContext and hands /Contents to execute_contents,
 * which decodes (and for arrays joins) the streams. execute_bytes then checks each token and feeds
 * each operator, with the operands gathered before it, to dispatch. dispatch keeps a small
 * GraphicsState with a q/Q stack and a marked-content stack shared across nested forms, and
 * reaches nested objects through enter/leave, which stop cycles and bound depth. Sets held for the
 * whole run make each glyph, indirect pattern, colour space and ExtGState count once, while font
 * selections are reset per page.
 */
#include "vellox_validation/content/content.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "vellox_validation/content/tokenizer.hpp"
#include "vellox_validation/core/format.hpp"
#include "vellox_validation/core/pdf_text.hpp"
#include "vellox_validation/document/font_encodings.hpp"
#include "vellox_validation/document/language_check.hpp"
#include "vellox_validation/metadata/language.hpp"
#include "vellox_validation/model/model.hpp"

namespace vellox::content_support {

namespace {

// Location texts grow with every nested form; past this length they are cut
// so that a deep chain of resources cannot make every finding huge.
constexpr std::size_t max_context_length = 512;

// Operands gathered since the last operator. No operator takes more than a
// handful, but a TJ array or an inline dictionary may hold many; past this
// count the earliest extra operands are dropped, so that a stream of numbers
// without an operator cannot grow memory with its size.
constexpr std::size_t max_held_operands = 65536;

// ISO 32000-1, Annex C / ISO 19005-1, 6.1.12: graphics-state nesting depth.
constexpr std::size_t graphics_nesting_finding_depth = 29;

// Texts of at most max_context_length bytes come back unchanged; longer ones are cut to 509 bytes
// and given "...", so the result is exactly 512 bytes. Example: a 600-byte location becomes its
// first 509 bytes plus the three dots.
std::string capped(std::string text) {
  if (text.size() > max_context_length) {
    text.resize(max_context_length - 3);
    text += "...";
  }
  return text;
}

// A token held until the next operator. Its text is a view into the stream bytes being executed,
// so an Operand is only valid while those bytes (a decoded buffer or the joined /Contents string)
// are alive.
struct Operand {
  ContentTokenKind kind;
  std::string_view text;
};

// The part of the graphics state that the checks need. q pushes a copy and Q restores it. Each
// stream receives the state by value, so changes a form or pattern makes never flow back into the
// stream that invoked it.
struct GraphicsState {
  // Set by Tf to a position in selected_fonts_; it is reset to -1 before each lookup, so a Tf
  // whose font is not found leaves no font and text shown afterwards is ignored.
  std::int32_t font = -1;  // index into the page's selected fonts; -1 none
  // Set by Tr. Mode 3 shows invisible text, whose bytes show_text leaves out of the font's
  // shown_bytes.
  std::int64_t rendering_mode = 0;
  // From /OPM of an ExtGState; a nonzero mode, together with overprinting and an ICCBased CMYK
  // space on the painted side, makes paint report a finding.
  std::int64_t overprint_mode = 0;
  // True after cs/CS selected a Pattern space for that side; scn/SCN execute the named pattern
  // only when the flag of their side is set.
  bool stroking_pattern = false;
  bool nonstroking_pattern = false;
  bool stroking_overprint = false;
  bool nonstroking_overprint = false;
  // True when the side's selected space is ICCBased with /N 4; the colour operators g, rg and k
  // clear it again.
  bool stroking_icc_cmyk = false;
  bool nonstroking_icc_cmyk = false;
  // False until any colour operator sets the side's space. Painting or showing text before that
  // uses the initial DeviceGray, which note_initial_gray records.
  bool stroking_color_space_selected = false;
  bool nonstroking_color_space_selected = false;
};

// One open marked-content section with running counts over it and every
// section below it, so that the questions asked per operator cost O(1).
struct MarkedEntry {
  // artifacts, tagged, languages and actual_texts are copied from the entry below at each BMC/BDC
  // and then raised by one for this section's own property, so a count above zero on the top entry
  // means that the top section, or some section enclosing it, has that property.
  MarkedContent content;
  std::uint32_t artifacts = 0;
  std::uint32_t tagged = 0;
  std::uint32_t languages = 0;
  std::uint32_t actual_texts = 0;
  // The MCID of this section, or else the nearest enclosing one; text and Span checks use it to
  // look up the language of the structure element.
  std::optional<std::int64_t> innermost_mcid;
};

// Where resource names are looked up while a stream runs. Names are tried in resources first and
// in page_resources only when that fails, so a form with its own /Resources can still use names
// its page defines.
struct ResourceContext {
  std::optional<reader::Object> resources;
  // The page's own resources, looked at when a name is not found above.
  std::optional<reader::Object> page_resources;
  // Names the resource dictionary in force, for the keys of direct values.
  std::string owner;
  // Set when resources belong to the page or to an enclosing form instead of the stream itself;
  // every name found there is then reported as inherited at the end of the stream.
  bool resources_are_inherited = false;
  // False for annotation appearances and for forms reached from them; all PDF/UA checks (untagged
  // content, language, artifact nesting) are skipped while it is false.
  bool inspect_pdfua_content = false;
  // Set inside a Type 3 glyph procedure that begins with d1: its colour operators and image colour
  // spaces are then not recorded.
  bool uncolored_type3_glyph = false;
};

// The family of the space a colour operator selected at its top level; cs/CS copy the two flags
// into the stroking or nonstroking side of the graphics state.
struct ColorSpaceSelection {
  bool is_pattern = false;
  bool is_icc_cmyk = false;
};

// What a marked-content property list says.
struct PropertyFacts {
  // Left empty when MCID is absent or, in an inline dictionary, is not an integer; a value present
  // makes the section tagged content.
  std::optional<std::int64_t> mcid;
  // The has_ flags mean the key is present; in an inline dictionary a null value counts as absent,
  // in a named property list any value counts.
  bool has_lang = false;
  bool has_actual_text = false;
  bool has_alt = false;
  bool has_expansion = false;
  std::optional<std::string> lang_bytes;  // a string /Lang, as stored
};

// A resource found by name. key is the indirect id when the dictionary entry was a reference;
// otherwise it combines the name with the owner path, so that the same direct value under two
// owners is counted twice.
struct FoundResource {
  reader::Object value;  // resolved
  ResourceKey key;
};

// Unknown means no operator of the standard set; Known means a standard operator that execution
// does not act on. Every other value is handled by its own case in dispatch.
enum class Op : std::uint8_t {
  Unknown, Known, q, Q, g, G, rg, RG, k, K, cs, CS, sc, SC, scn, SCN, gs, ri, Tf, Tr, Tj, TJ, Quote, DoubleQuote,
  Do, sh, BI, S, s, f, F, fstar, B, Bstar, b, bstar, BMC, BDC, EMC,
};

// Operators are at most three bytes; packing them into one integer lets a
// single switch tell them apart, which matters since every operator of every
// content stream passes through here.
constexpr std::uint32_t packed_operator(std::string_view op) {
  // The length goes into the top byte and up to three bytes below it, so operators of different
  // length never share a key. Example: "Tf" packs to 0x02000000 | 0x54 << 16 | 0x66 << 8 =
  // 0x02546600.
  std::uint32_t key = static_cast<std::uint32_t>(op.size()) << 24;
  for (std::size_t i = 0; i < op.size() && i < 3; ++i) {
    key |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(op[i])) << (16 - 8 * i);
  }
  return key;
}

Op classify(std::string_view op) {
  // Every standard operator is one to three bytes long, so empty or longer tokens are Unknown
  // without packing.
  if (op.empty() || op.size() > 3) return Op::Unknown;
  switch (packed_operator(op)) {
    case packed_operator("q"): return Op::q;
    case packed_operator("Q"): return Op::Q;
    case packed_operator("g"): return Op::g;
    case packed_operator("G"): return Op::G;
    case packed_operator("k"): return Op::k;
    case packed_operator("K"): return Op::K;
    case packed_operator("S"): return Op::S;
    case packed_operator("s"): return Op::s;
    case packed_operator("f"): return Op::f;
    case packed_operator("F"): return Op::F;
    case packed_operator("B"): return Op::B;
    case packed_operator("b"): return Op::b;
    case packed_operator("'"): return Op::Quote;
    case packed_operator("\""): return Op::DoubleQuote;
    case packed_operator("rg"): return Op::rg;
    case packed_operator("RG"): return Op::RG;
    case packed_operator("cs"): return Op::cs;
    case packed_operator("CS"): return Op::CS;
    case packed_operator("sc"): return Op::sc;
    case packed_operator("SC"): return Op::SC;
    case packed_operator("gs"): return Op::gs;
    case packed_operator("ri"): return Op::ri;
    case packed_operator("Tf"): return Op::Tf;
    case packed_operator("Tr"): return Op::Tr;
    case packed_operator("Tj"): return Op::Tj;
    case packed_operator("TJ"): return Op::TJ;
    case packed_operator("Do"): return Op::Do;
    case packed_operator("sh"): return Op::sh;
    case packed_operator("BI"): return Op::BI;
    case packed_operator("f*"): return Op::fstar;
    case packed_operator("B*"): return Op::Bstar;
    case packed_operator("b*"): return Op::bstar;
    case packed_operator("scn"): return Op::scn;
    case packed_operator("SCN"): return Op::SCN;
    case packed_operator("BMC"): return Op::BMC;
    case packed_operator("BDC"): return Op::BDC;
    case packed_operator("EMC"): return Op::EMC;
    // The rest of the operators of ISO 32000-1 Annex A, which execution
    // does not need to tell apart.
    case packed_operator("BT"): case packed_operator("ET"): case packed_operator("BX"):
    case packed_operator("EX"): case packed_operator("c"): case packed_operator("cm"):
    case packed_operator("d"): case packed_operator("d0"): case packed_operator("d1"):
    case packed_operator("DP"): case packed_operator("EI"): case packed_operator("h"):
    case packed_operator("i"): case packed_operator("ID"): case packed_operator("j"):
    case packed_operator("J"): case packed_operator("l"): case packed_operator("m"):
    case packed_operator("M"): case packed_operator("MP"): case packed_operator("n"):
    case packed_operator("re"): case packed_operator("T*"): case packed_operator("Tc"):
    case packed_operator("Td"): case packed_operator("TD"): case packed_operator("TL"):
    case packed_operator("Tm"): case packed_operator("Ts"): case packed_operator("Tw"):
    case packed_operator("Tz"): case packed_operator("v"): case packed_operator("w"):
    case packed_operator("W"): case packed_operator("W*"): case packed_operator("y"):
      return Op::Known;
    default: return Op::Unknown;
  }
}

// Whether a bare token starts like a number. A lone "-" or "." also counts; execute_bytes then
// holds it as an operand instead of executing it as an operator.
bool starts_number(char c) { return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.'; }

// The value of an operand that is a name, decoded.
std::optional<std::string> name_operand(const Operand& operand) {
  if (operand.kind != ContentTokenKind::Name) return std::nullopt;
  return decode_pdf_name(operand.text);
}

// Only bare tokens that parse as integers without overflow; "3.0", a name or a string gives
// nullopt, and Tr then leaves the mode unchanged.
std::optional<std::int64_t> integer_operand(const Operand& operand) {
  if (operand.kind != ContentTokenKind::Bare) return std::nullopt;
  auto number = parse_content_number(operand.text);
  if (!number || !number->is_integer || number->overflow) return std::nullopt;
  return number->integer;
}

bool is_string_operand(const Operand& operand) {
  return operand.kind == ContentTokenKind::LiteralString || operand.kind == ContentTokenKind::HexString;
}

// Appends the decoded bytes to out without clearing it, which lets TJ join several strings into
// one buffer. Callers pass only string operands: everything that is not a literal string is
// decoded as hex.
void append_string_operand(const Operand& operand, std::string& out) {
  if (operand.kind == ContentTokenKind::LiteralString) {
    decode_literal_string(operand.text, out);
  } else {
    decode_hex_string(operand.text, out);
  }
}

// The index just past the value that starts at `i` (a single token, or a
// bracketed array or dictionary).
std::size_t skip_value(std::span<const Operand> operands, std::size_t i) {
  if (i >= operands.size()) return i;
  auto kind = operands[i].kind;
  if (kind != ContentTokenKind::OpenArray && kind != ContentTokenKind::OpenDictionary) return i + 1;
  std::size_t depth = 0;
  for (; i < operands.size(); ++i) {
    auto k = operands[i].kind;
    if (k == ContentTokenKind::OpenArray || k == ContentTokenKind::OpenDictionary) ++depth;
    if (k == ContentTokenKind::CloseArray || k == ContentTokenKind::CloseDictionary) {
      if (--depth == 0) return i + 1;
    }
  }
  return i;
}

// One Executor serves a single inspect call: it owns the summary and every set and cache that
// keeps work from being repeated across the pages of that run.
class Executor {
 public:
  Executor(const InspectionContext& context, const TaggedTextLanguage& tagged_text_language)
      : context_(context),
        document_(context.document()),
        limits_(context.limits),
        tagged_text_language_(tagged_text_language),
        pdfua_(context.profile.is_pdfua()) {}

  Result<ContentExecutionSummary> run();

 private:
  // ------------------------------------------------------------ resolution
  Result<std::optional<reader::Object>> resolved(const reader::Object& value) const {
    // Follows references up to max_reference_depth; a missing object gives an empty optional
    // rather than an error.
    return resolve_optional(&document_, value, limits_.max_reference_depth);
  }
  // A page-level object as the reader's walked objects: parsed afresh,
  // held only while recently used, not kept for the whole run.
  Result<std::optional<reader::Object>> resolved_transient(const reader::Object& value) const;
  Result<std::optional<reader::Object>> resolved_dictionary_entry(const reader::Object& dictionary,
                                                                  std::string_view key) const;

  // Looks up resources/category/name. The result is empty when the category is missing or not a
  // dictionary, or when the name is missing, null or resolves to nothing or null; only resolution
  // errors are errors.
  Result<std::optional<FoundResource>> resource_once(const reader::Object& resources, std::string_view category,
                                                     const std::string& name, const std::string& owner) const;
  // Tries rc.resources, then rc.page_resources, and returns the first error or the first resource
  // found. Unlike dispatch's lookup, it neither caches nor notes inherited names.
  Result<std::optional<FoundResource>> resource(const ResourceContext& rc, std::string_view category,
                                                const std::string& name);

  // ------------------------------------------------------------ execution
  struct StreamRun;
  Result<void> execute_page(const PageEntry& page, std::size_t index);
  Result<void> execute_contents(const reader::Object& contents, const ResourceContext& rc, GraphicsState state,
                                std::vector<MarkedEntry>& marked, const std::string& context, std::uint64_t depth);
  Result<void> execute_stream(const reader::Object& stream, const ResourceContext& rc, GraphicsState state,
                              std::vector<MarkedEntry>& marked, const std::string& context);
  Result<void> execute_bytes(std::string_view bytes, std::optional<PdfObjectId> stream_id, const ResourceContext& rc,
                             GraphicsState state, std::vector<MarkedEntry>& marked, const std::string& context);
  Result<void> inspect_inline_images(std::string_view bytes, const ResourceContext& rc, const std::string& context);
  Result<void> dispatch(StreamRun& run, std::string_view op, std::span<const Operand> operands);

  Result<void> execute_xobject(XObjectUseKind kind, const reader::Object& written, ResourceKey key,
                               const ResourceContext& rc, const GraphicsState& state,
                               std::vector<MarkedEntry>& marked, const std::string& context);
  Result<void> execute_form(const reader::Object& form, std::optional<PdfObjectId> id, const ResourceContext& rc,
                            const GraphicsState& state, std::vector<MarkedEntry>& marked, const std::string& context,
                            bool inspect_pdfua_content);
  Result<void> execute_pattern(const reader::Object& written, const ResourceKey& key, const ResourceContext& rc,
                               const std::string& context);
  Result<void> execute_type3_glyphs(std::size_t font_index, const std::string& shown, const ResourceContext& rc);
  Result<void> execute_appearance_entry(const reader::Object& entry, const ResourceContext& page_rc,
                                        const std::string& context);
  // Returns false when id is already on execution_stack_ (a cycle: the caller skips the object),
  // an error at max_reference_depth, and otherwise true, pushing the id. Callers call leave(id)
  // only after a true result.
  Result<bool> enter(std::optional<PdfObjectId> id);
  // Pops only for ids, matching enter, which pushes only ids; direct objects take a depth check in
  // enter but no entry.
  void leave(std::optional<PdfObjectId> id) {
    if (id) execution_stack_.pop_back();
  }

  // ------------------------------------------------------------ recording
  Result<ColorSpaceSelection> record_color_space(const ResourceContext& rc, const reader::Object& value,
                                                 const std::string& context);
  Result<void> record_default_color_space(const ResourceContext& rc, std::string_view default_name,
                                          const std::string& context);
  Result<void> record_group_color_space(const ResourceContext& rc, const reader::Object& dictionary,
                                        const std::string& context);
  void record_selected(const reader::Object& value, const std::string& context);
  void record_untagged(StreamRun& run, std::string_view kind);
  // Painting with the initial colour of a side: DeviceGray, unless a
  // DefaultGray space of the resources in force replaces it.
  Result<void> note_initial_gray(const ResourceContext& rc);
  Result<void> show_text(StreamRun& run, std::string_view shown);
  Result<void> begin_marked_content(StreamRun& run, std::span<const Operand> operands, bool with_properties);
  Result<PropertyFacts> property_facts(StreamRun& run, std::span<const Operand> operands);
  void check_operand_limits(StreamRun& run, const ContentToken& token);
  Result<bool> extgstate_has_transparency(const reader::Object& dictionary);
  bool transparency_group_present(const reader::Object& dictionary);

  // finding builds one RuleFailure for the stream being run; tally adds to a FindingTally list
  // that groups repeated descriptions.
  RuleFailure finding(const StreamRun& run, std::string description) const;
  void tally(FindingTally& list, const StreamRun& run, std::string_view description);

  const InspectionContext& context_;
  const reader::Document& document_;
  const SafetyLimits& limits_;
  const TaggedTextLanguage& tagged_text_language_;
  const bool pdfua_;

  ContentExecutionSummary summary_;
  // Font key to position in summary_.fonts. font_is_type3_ and font_is_composite_ grow with
  // summary_.fonts and are indexed by the same position.
  std::map<ResourceKey, std::size_t> font_indices_;
  std::vector<bool> font_is_type3_;
  std::vector<bool> font_is_composite_;
  // Objects being executed: forms, patterns, glyph procedures and images
  // reached through /Alternates, /Mask and /SMask. One level of depth each.
  std::vector<PdfObjectId> execution_stack_;
  // Ids of form XObjects being executed. A form found here is skipped, and each MCID marks every
  // form on it as containing tagged content.
  std::vector<PdfObjectId> form_stack_;
  // Counts form executions over the whole run, across all pages; execute_form fails once it
  // reaches max_form_invocations.
  std::uint64_t form_invocations_ = 0;
  // One-based page number, kept at UINT32_MAX for indexes beyond it; it names the page in findings
  // and in pages_with_transparency.
  std::uint32_t current_page_ = 0;
  std::optional<PdfObjectId> current_page_object_id_;
  // Run once per run: Type 3 glyphs by (font, glyph), indirect patterns.
  std::set<std::pair<ResourceKey, std::string>> executed_glyphs_;
  // Per Type 3 font: its encoding, read at the first text shown, and the
  // bytes whose glyphs were already looked up.
  struct Type3Glyphs {
    SimpleFontEncoding encoding;
    // Indexed by byte value: a true entry means that byte's glyph was already looked up for this
    // font.
    std::array<bool, 256> handled{};
  };
  std::map<ResourceKey, Type3Glyphs> type3_glyphs_;
  // Only indirect patterns are entered here; a direct pattern runs each time it is used.
  std::set<PdfObjectId> executed_patterns_;
  // Colour-space selections and ExtGState uses already recorded.
  std::set<std::pair<std::string, std::optional<PdfObjectId>>> recorded_color_spaces_;
  std::set<ResourceKey> recorded_extgstates_;

  // Per page: the fonts `Tf` selected.
  std::vector<content_support::SelectedFont> selected_fonts_;
  std::map<ResourceKey, std::int32_t> selected_font_indices_;

  // Shared by check_operand_limits, show_text and record_untagged; each clears or assigns it
  // before use.
  std::string scratch_;  // reused for findings
  // Lent to one text operator at a time: dispatch moves it out and back, so a glyph run inside
  // that operator starts from an empty string instead.
  std::string shown_buffer_;  // reused for the bytes a text operator shows
  std::vector<ContentTokenSpan> token_buffer_;  // reused for recorded tokens
};

// The state of one execute_bytes call. rc and context are references that must outlive it; marked
// belongs to the caller, so sections opened in a page stay open around the forms it paints, while
// saved (the q stack) belongs to this stream alone.
struct Executor::StreamRun {
  const ResourceContext& rc;
  const std::string& context;
  std::optional<PdfObjectId> stream_id;
  GraphicsState state;
  std::vector<GraphicsState> saved;
  std::vector<MarkedEntry>& marked;
  // Distinct "/Name" texts that only inherited resources resolved; execute_bytes reports them in
  // one finding when the stream ends.
  std::vector<std::string> inherited_names;
  // Keeps the nesting-depth finding to one per stream.
  bool nesting_recorded = false;
  // Resources looked up by the operators of this stream: the resource
  // dictionaries do not change while it runs, and a font or graphics state
  // is selected again and again.
  struct LookedUp {
    // Always a literal, so the view stays valid for the whole run.
    std::string_view category;  // a literal
    std::string name;
    std::optional<FoundResource> found;
  };
  // Holds at most 64 lookups, misses included; they are searched linearly, and later lookups go to
  // the resources each time.
  std::vector<LookedUp> looked_up;
  // Device families (1 gray, 2 RGB, 4 CMYK) whose selection is recorded.
  unsigned device_families_recorded = 0;
};

// ------------------------------------------------------------ resolution

Result<std::optional<reader::Object>> Executor::resolved_transient(const reader::Object& value) const {
  reader::Object current = value;
  // Each round follows one reference through the walked-object cache; at most max_reference_depth
  // references are followed before the chain is an error.
  for (std::uint64_t round = 0; current.is_reference(); ++round) {
    if (round >= limits_.max_reference_depth) return std::unexpected(PdfError::reference_depth(limits_.max_reference_depth));
    // Resources and annotation arrays are often shared by many pages: the
    // walked objects' cache parses each once while it is in use.
    auto found = document_.walked_object(current.reference_id());
    // An object the document does not hold gives an empty result, not an error.
    if (!found) return std::optional<reader::Object>();
    current = std::move(*found);
  }
  return std::optional<reader::Object>(std::move(current));
}

Result<std::optional<reader::Object>> Executor::resolved_dictionary_entry(const reader::Object& dictionary,
                                                                          std::string_view key) const {
  auto value = dictionary.get(key);
  if (!value) return std::optional<reader::Object>();
  return resolved(*value);
}

Result<std::optional<FoundResource>> Executor::resource_once(const reader::Object& resources,
                                                             std::string_view category, const std::string& name,
                                                             const std::string& owner) const {
  // The category entry may itself be a reference, so it is resolved before the name is read.
  auto sub = resolved_dictionary_entry(resources, category);
  if (!sub) return std::unexpected(sub.error());
  if (!sub->has_value() || !(*sub)->is_dictionary()) return std::optional<FoundResource>();
  auto written = (*sub)->get(name);
  if (!written || written->is_null()) return std::optional<FoundResource>();
  auto value = resolved(*written);
  if (!value) return std::unexpected(value.error());
  if (!value->has_value() || (*value)->is_null()) return std::optional<FoundResource>();
  // Example: a direct font /F1 in resources whose owner is "page 1" gets the key ("F1", "page
  // 1/Font"); a font written as a reference gets the key of that object alone.
  ResourceKey key = written->is_reference() ? ResourceKey::indirect(written->reference_id())
                                            : ResourceKey::direct(name, owner + "/" + std::string(category));
  return std::optional<FoundResource>(FoundResource{std::move(**value), std::move(key)});
}

Result<std::optional<FoundResource>> Executor::resource(const ResourceContext& rc, std::string_view category,
                                                        const std::string& name) {
  if (rc.resources) {
    // An error is returned at once; only an empty result falls through to the page resources.
    auto found = resource_once(*rc.resources, category, name, rc.owner);
    if (!found) return found;
    if (*found) return found;
  }
  if (rc.page_resources) {
    auto found = resource_once(*rc.page_resources, category, name, format("page {}", current_page_));
    if (!found || !*found) return found;
    return found;
  }
  return std::optional<FoundResource>();
}

// ------------------------------------------------------------ pages

Result<ContentExecutionSummary> Executor::run() {
  // Without a page list the summary is returned as built so far, with decoded_content_bytes left
  // unset.
  const auto& pages = context_.pages();
  if (!pages) return std::move(summary_);
  for (std::size_t i = 0; i < pages->size(); ++i) {
    // The first error stops the whole run; pages after it are not executed.
    if (auto done = execute_page((*pages)[i], i); !done) return std::unexpected(done.error());
  }
  // The bytes charged to the run's stream budget by every decoded content stream, form, pattern
  // and glyph.
  summary_.decoded_content_bytes = context_.run.streams.charged();
  return std::move(summary_);
}

Result<void> Executor::execute_page(const PageEntry& page, std::size_t index) {
  // Page numbers start at one: the first page, index 0, is page 1.
  current_page_ = static_cast<std::uint32_t>(std::min<std::size_t>(index + 1, UINT32_MAX));
  current_page_object_id_ = page.object_id();
  // A new page starts with no selected fonts, so GraphicsState::font indices begin again at 0.
  selected_fonts_.clear();
  selected_font_indices_.clear();

  std::optional<reader::Object> dictionary;
  // A page with an object id is read transiently, like the other page-level objects, so it is not
  // kept for the whole run.
  if (current_page_object_id_) {
    dictionary = document_.transient_object(*current_page_object_id_);
  } else {
    dictionary = page.resolve(document_);
  }
  // A page that does not resolve to a dictionary contributes nothing and is not an error.
  if (!dictionary || !dictionary->is_dictionary()) return {};
  const std::string page_context = format("page {}", current_page_);

  ResourceContext rc;
  // The owner starts as the page's id (or "page N" when it has none) and is replaced by the id of
  // /Resources when that is written as a reference.
  rc.owner = current_page_object_id_ ? to_string(*current_page_object_id_) : page_context;
  rc.inspect_pdfua_content = true;
  if (auto written = dictionary->get("Resources")) {
    auto resources = resolved_transient(*written);
    if (!resources) return std::unexpected(resources.error());
    if (*resources && (*resources)->is_dictionary()) rc.resources = std::move(**resources);
    if (written->is_reference()) rc.owner = to_string(written->reference_id());
  } else {
    // Without its own /Resources, the value walk_inherited_value finds is used and marked
    // inherited, so every name that page content resolves is reported as inherited.
    auto inherited = walk_inherited_value(&document_, *dictionary, "Resources", limits_.max_reference_depth,
                                          [](const reader::Object&) { return true; });
    if (inherited) {
      auto resources = resolved(*inherited);
      if (!resources) return std::unexpected(resources.error());
      if (*resources && (*resources)->is_dictionary()) {
        rc.resources = std::move(**resources);
        rc.resources_are_inherited = true;
        if (inherited->is_reference()) rc.owner = to_string(inherited->reference_id());
      }
    }
  }

  // A page /Group with /S /Transparency marks the page as using transparency and records the
  // group's /CS colour space.
  if (auto group = resolved_dictionary_entry(*dictionary, "Group"); !group) {
    return std::unexpected(group.error());
  } else if (*group && (*group)->is_dictionary() && transparency_group_present(**group)) {
    summary_.pages_with_transparency.insert(current_page_);
    if (auto r = record_group_color_space(rc, **group, page_context + "/Group"); !r) return r;
  }
  if (contains_key(*dictionary, "AA")) summary_.has_page_or_annotation_actions = true;

  // Each page's content starts with an empty marked-content stack and the initial graphics state.
  if (auto contents = dictionary->get("Contents")) {
    std::vector<MarkedEntry> marked;
    if (auto r = execute_contents(*contents, rc, GraphicsState{}, marked, page_context, 0); !r) return r;
  }

  auto annotations = dictionary->get("Annots");
  if (!annotations) return {};
  auto array = resolved_transient(*annotations);
  if (!array) return std::unexpected(array.error());
  if (!*array || !(*array)->is_array()) return {};
  // Appearances use the page's resources but skip every PDF/UA content check.
  ResourceContext appearance_rc = rc;
  appearance_rc.inspect_pdfua_content = false;
  const std::size_t count = (*array)->array_size();
  for (std::size_t i = 0; i < count; ++i) {
    auto annotation = resolved_transient((*array)->array_item(i));
    if (!annotation) return std::unexpected(annotation.error());
    if (!*annotation || !(*annotation)->is_dictionary()) continue;
    const reader::Object& a = **annotation;
    summary_.has_annotations = true;
    if (auto subtype = a.get("Subtype"); subtype && subtype->is_name("Widget")) summary_.has_widget_annotations = true;
    if (contains_key(a, "A") || contains_key(a, "AA")) summary_.has_page_or_annotation_actions = true;
    auto appearances = resolved_dictionary_entry(a, "AP");
    if (!appearances) return std::unexpected(appearances.error());
    if (!*appearances || !(*appearances)->is_dictionary()) continue;
    // Normal, rollover and down appearances, in that order; each present entry may be a stream or
    // a dictionary of appearance states.
    for (std::string_view state : {"N", "R", "D"}) {
      auto entry = (*appearances)->get(state);
      if (!entry) continue;
      // Example: the normal appearance of the second annotation on page 3 is located as "page
      // 3/annotation 2/appearance /N".
      std::string where = format("{}/annotation {}/appearance /{}", page_context, i + 1, state);
      if (auto r = execute_appearance_entry(*entry, appearance_rc, where); !r) return r;
    }
  }
  return {};
}

Result<void> Executor::execute_appearance_entry(const reader::Object& entry, const ResourceContext& page_rc,
                                                const std::string& context) {
  auto value = resolved(entry);
  if (!value) return std::unexpected(value.error());
  if (!*value) return {};
  std::vector<MarkedEntry> marked;
  // A direct appearance is keyed by the given name and this context, so the same direct stream in
  // two annotations is two uses.
  auto key_of = [&](const reader::Object& written, std::string_view name) {
    return written.is_reference() ? ResourceKey::indirect(written.reference_id())
                                  : ResourceKey::direct(std::string(name), context);
  };
  // A single stream is the appearance itself and runs as an XObject with a fresh graphics state.
  if ((*value)->is_stream()) {
    return execute_xobject(XObjectUseKind::Appearance, entry, key_of(entry, "appearance"), page_rc, GraphicsState{},
                           marked, context);
  }
  if (!(*value)->is_dictionary()) return {};
  // A dictionary of appearance states: every state, in key order.
  for (const auto& [state, written] : (*value)->entries()) {
    auto stream = resolved(written);
    if (!stream) return std::unexpected(stream.error());
    if (!*stream || !(*stream)->is_stream()) continue;
    // Each state starts with an empty marked-content stack, so sections left open by one state do
    // not enclose the next.
    marked.clear();
    std::string where = capped(format("{} /{}", context, state));
    if (auto r = execute_xobject(XObjectUseKind::Appearance, written, key_of(written, state), page_rc, GraphicsState{},
                                 marked, where);
        !r) {
      return r;
    }
  }
  return {};
}

// ------------------------------------------------------------ streams

Result<void> Executor::execute_contents(const reader::Object& contents, const ResourceContext& rc, GraphicsState state,
                                        std::vector<MarkedEntry>& marked, const std::string& context,
                                        std::uint64_t depth) {
  // Fails at once when depth passes max_reference_depth.
  if (depth > limits_.max_reference_depth) return std::unexpected(PdfError::reference_depth(limits_.max_reference_depth));
  auto value = depth == 0 ? resolved_transient(contents) : resolved_transient(contents);
  if (!value) return std::unexpected(value.error());
  if (!*value) return {};
  // A single stream is executed as it stands; any value that is neither a stream nor an array
  // contributes nothing.
  if ((*value)->is_stream()) return execute_stream(**value, rc, state, marked, context);
  if (!(*value)->is_array()) return {};
  // The streams of a /Contents array are one content stream split at
  // arbitrary points between tokens, even inside an array operand or a
  // marked-content sequence (ISO 32000-1 7.8.2): they are joined, with white
  // space between them, and executed once. Findings name the stream only
  // when the array holds a single one.
  std::string joined;
  std::optional<PdfObjectId> only_stream;
  std::size_t streams = 0;
  const std::size_t count = (*value)->array_size();
  for (std::size_t i = 0; i < count; ++i) {
    auto element = resolved_transient((*value)->array_item(i));
    if (!element) return std::unexpected(element.error());
    if (!*element || !(*element)->is_stream()) continue;
    // A piece over the decode limit fails the whole run, while a piece with corrupt data is left
    // out and the rest still run.
    auto decoded = decode_stream(**element, limits_.max_decoded_stream_size);
    if (!decoded) {
      if (decoded.error().limit_exceeded) {
        return std::unexpected(PdfError::content_decode_limit(limits_.max_decoded_stream_size));
      }
      continue;  // corrupt data: that piece contributes nothing
    }
    // Each piece is charged to the run's budget before it is joined, so a failing charge stops
    // before more memory is spent.
    if (auto charged = context_.run.streams.charge(decoded->size()); !charged) return charged;
    joined.append(reinterpret_cast<const char*>(decoded->data()), decoded->size());
    // The newline keeps the last token of one piece from fusing with the first token of the next.
    joined.push_back('\n');
    // Holds the id after the first stream and becomes empty at the second, staying empty:
    // ++streams is then never 1 again. Example: one stream names itself; three streams name none.
    only_stream = ++streams == 1 ? (*element)->object_id() : std::nullopt;
  }
  // An array without a decodable stream executes nothing.
  if (streams == 0) return {};
  return execute_bytes(joined, only_stream, rc, state, marked, context);
}

Result<void> Executor::execute_stream(const reader::Object& stream, const ResourceContext& rc, GraphicsState state,
                                      std::vector<MarkedEntry>& marked, const std::string& context) {
  // Passed to the cache's decoded call, which hands back the outcome that outcome then points at.
  DecodedStreamCache::Outcome scratch;
  const DecodedStreamCache::Outcome* outcome;
  // Page content is decoded afresh and dropped after the page; forms,
  // patterns and glyph procedures (reused across pages) go through the
  // run's cache.
  DecodedStreamCache::Outcome page_content;
  // Both stacks are empty only when no form, pattern, glyph or image with an object id is being
  // executed, which is the case for page content.
  if (form_stack_.empty() && execution_stack_.empty()) {
    page_content = decode_stream(stream, limits_.max_decoded_stream_size);
    outcome = &page_content;
  } else {
    outcome = &context_.run.streams.decoded(stream, scratch);
  }
  // An outcome over the decode limit is fatal, while corrupt data executes nothing and is not an
  // error.
  if (!*outcome) {
    if (outcome->error().limit_exceeded) {
      return std::unexpected(PdfError::content_decode_limit(limits_.max_decoded_stream_size));
    }
    return {};  // corrupt data: nothing to execute
  }
  const auto& data = **outcome;
  // Charged whether the bytes came from the cache or a fresh decode, so every execution counts
  // against the budget.
  if (auto charged = context_.run.streams.charge(data.size()); !charged) return charged;
  std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
  return execute_bytes(bytes, stream.object_id(), rc, state, marked, context);
}

Result<void> Executor::inspect_inline_images(std::string_view bytes, const ResourceContext& rc,
                                             const std::string& context) {
  // Without the two bytes "BI" there is no inline image to look at.
  if (bytes.find("BI") == std::string_view::npos) return {};
  // A separate tokenizer pass, made before execution, looks only at inline images; execute_bytes
  // then skips their dictionaries.
  ContentTokenizer tokenizer(bytes);
  std::vector<Operand> dictionary;
  for (;;) {
    ContentToken token = tokenizer.next();
    if (token.kind == ContentTokenKind::End) return {};
    if (token.kind != ContentTokenKind::Bare || token.text != "BI") continue;
    // Key/value pairs up to ID.
    dictionary.clear();
    bool reached_data = false;
    for (;;) {
      ContentToken t = tokenizer.next();
      if (t.kind == ContentTokenKind::End) break;
      if (t.kind == ContentTokenKind::Bare && t.text == "ID") {
        reached_data = true;
        break;
      }
      // At most max_held_operands tokens are kept per image; the later ones are dropped, but the
      // tokenizer still reads on to ID.
      if (dictionary.size() < max_held_operands) dictionary.push_back(Operand{t.kind, t.text});
    }
    const std::string where = context + "/inline image";
    bool image_mask = false;
    std::optional<std::string> color_space;
    // Names are keys and the value after each one is skipped whole; a token that is not a name is
    // skipped as a stray value.
    for (std::size_t i = 0; i < dictionary.size();) {
      if (dictionary[i].kind != ContentTokenKind::Name) {
        i = skip_value(dictionary, i);
        continue;
      }
      std::string key = decode_pdf_name(dictionary[i].text);
      std::size_t value_start = i + 1;
      std::size_t value_end = skip_value(dictionary, value_start);
      std::span<const Operand> value(dictionary.data() + value_start, value_end - value_start);
      i = value_end;
      // A key at the end with no value is ignored.
      if (value.empty()) continue;
      if (key == "CS" || key == "ColorSpace") {
        // Only a name is kept; an array value starts with an OpenArray token, so color_space stays
        // unset for it.
        if (auto name = name_operand(value[0])) color_space = *name;
      } else if (key == "Intent") {
        if (auto name = name_operand(value[0]); name && !is_standard_rendering_intent(*name)) {
          summary_.invalid_rendering_intents.emplace(*name, where);
        }
      } else if (key == "F" || key == "Filter") {
        // Every name in the value counts, so both a single filter and an array of filters are
        // checked; only the first context of each finding is kept.
        for (const Operand& filter : value) {
          auto name = name_operand(filter);
          if (!name) continue;
          if ((*name == "LZWDecode" || *name == "LZW") && !summary_.inline_image_lzw_context) {
            summary_.inline_image_lzw_context = where;
          }
          if (!is_pdfa2_inline_filter(*name) && !summary_.inline_image_invalid_filter_context) {
            summary_.inline_image_invalid_filter_context = where;
          }
        }
      } else if (key == "I" || key == "Interpolate") {
        if (value[0].kind == ContentTokenKind::Bare && value[0].text == "true" &&
            !summary_.inline_image_interpolate_context) {
          summary_.inline_image_interpolate_context = where;
        }
      } else if (key == "IM" || key == "ImageMask") {
        // Only the last /IM or /ImageMask is kept; a true value makes a stencil mask, whose colour
        // is not its own, so no colour space is recorded.
        image_mask = value[0].kind == ContentTokenKind::Bare && value[0].text == "true";
      }
    }
    if (color_space && !image_mask && !rc.uncolored_type3_glyph) {
      // The abbreviations of ISO 32000-1, Table 94, stand for device spaces.
      std::string name = *color_space;
      if (name == "G") name = "DeviceGray";
      if (name == "RGB") name = "DeviceRGB";
      if (name == "CMYK") name = "DeviceCMYK";
      // A bare Indexed name carries no base space, so it records nothing.
      if (name == "I") name = "Indexed";
      auto selected = [&]() -> Result<ColorSpaceSelection> {
        if (name == "DeviceGray" || name == "DeviceRGB" || name == "DeviceCMYK") {
          return record_color_space(rc, reader::Object::make_name(name), where);
        }
        if (name == "Indexed") return ColorSpaceSelection{};
        // Any other name is looked up among the ColorSpace resources; an unknown name records
        // nothing.
        auto found = resource(rc, "ColorSpace", name);
        if (!found) return std::unexpected(found.error());
        if (!*found) return ColorSpaceSelection{};
        return record_color_space(rc, (*found)->value, where);
      }();
      if (!selected) return std::unexpected(selected.error());
    }
    // Skips the binary data after ID so its bytes are not read as tokens; when ID was never
    // reached, the next token is End and the pass ends.
    if (reached_data) tokenizer.skip_inline_image_data();
  }
}

// Runs on every token before execution, so findings also come from operands that no operator uses.
void Executor::check_operand_limits(StreamRun& run, const ContentToken& token) {
  switch (token.kind) {
    case ContentTokenKind::Name:
      // Decoding a name never makes it longer, so only names written with more than 127 bytes are
      // decoded. Example: 130 written bytes holding three #xx escapes decode to 124 bytes and give
      // no finding.
      if (token.text.size() > 127) {
        std::size_t length = decode_pdf_name(token.text).size();
        if (length > 127) {
          tally(summary_.overlong_names, run,
                format("{} contains a name of {} bytes, exceeding the 127-byte limit", run.context, length));
        }
      }
      break;
    case ContentTokenKind::LiteralString:
    case ContentTokenKind::HexString: {
      if (token.kind == ContentTokenKind::HexString) {
        // Any non-hex character or an odd count of hex digits is flagged; the flags say only that
        // some stream had one.
        const HexStringShape shape = hex_string_shape(token.text);
        if (shape.has_non_hex_character) summary_.has_non_hex_character = true;
        if (shape.digits % 2 != 0) summary_.has_odd_hex_string = true;
      } else if (token.text.size() >= 32768) {
        if (token.text.size() >= 65536) {
          tally(summary_.overlong_strings, run,
                format("{} contains a literal string longer than 65535 bytes", run.context));
        }
        tally(summary_.overlong_strings_pdfa_2, run,
              format("{} contains a literal string longer than 32767 bytes", run.context));
      }
      // The decoded length is at most the written one.
      if (token.text.size() >= 32768) {
        scratch_.clear();
        append_string_operand(Operand{token.kind, token.text}, scratch_);
        const std::size_t length = scratch_.size();
        if (length >= 65536) {
          tally(summary_.overlong_strings, run, format("{} contains a string of {} bytes", run.context, length));
        }
        if (length >= 32768) {
          tally(summary_.overlong_strings_pdfa_2, run, format("{} contains a string of {} bytes", run.context, length));
        }
      }
      break;
    }
    case ContentTokenKind::Bare: {
      // Only bare tokens that start like a number are checked; true, false, null and operators
      // pass.
      if (token.text.empty() || !starts_number(token.text[0])) break;
      {
        // Most numbers are surely inside every range, which their digits
        // tell without reading the value: an integer of at most nine
        // significant digits fits 32 bits, a real with at most four before
        // the point stays below 32767, and a nonzero real below 1.175e-38
        // needs at least 37 zeros after the point.
        std::size_t significant = 0;
        bool point = false;
        for (char c : token.text) {
          if (c == '.') {
            point = true;
            break;
          }
          if ((c >= '1' && c <= '9') || (c == '0' && significant > 0)) ++significant;
        }
        if (!point && significant < 10) break;
        // Written plainly, a nonzero real below 1.175e-38 needs "0." and 37 zeros before its first
        // digit, so a token shorter than 38 bytes cannot be one.
        if (point && significant < 5 && token.text.size() < 38) break;
      }
      auto number = parse_content_number(token.text);
      // A token that does not parse as a number gives no finding here.
      if (!number) break;
      if (number->is_integer) {
        if (number->integer < INT32_MIN || number->integer > INT32_MAX) {
          tally(summary_.out_of_range_integers, run,
                format("{} contains integer value {} outside the PDF/A range", run.context, token.text));
        }
        break;
      }
      const double magnitude = std::fabs(number->real);
      // Reals are judged by magnitude, so -40000.0 is out of range as well as 40000.0.
      if (magnitude > 32767.0) {
        tally(summary_.out_of_range_reals, run,
              format("{} contains real value {} outside the PDF/A-1 range", run.context, token.text));
      }
      // Zero itself is allowed; only nonzero values smaller than 1.175e-38 are flagged.
      if (magnitude != 0.0 && magnitude < 1.175e-38) {
        tally(summary_.underflow_reals_pdfa_2, run,
              format("{} contains nonzero real value {} below the PDF/A-2/3 minimum", run.context, token.text));
      }
      break;
    }
    default: break;
  }
}

Result<void> Executor::execute_bytes(std::string_view bytes, std::optional<PdfObjectId> stream_id,
                                     const ResourceContext& rc, GraphicsState state,
                                     std::vector<MarkedEntry>& marked, const std::string& context) {
  // Inline images are inspected before the balance check, so their findings come even from streams
  // that are not executed.
  if (auto r = inspect_inline_images(bytes, rc, context); !r) return r;

  // Streams up to this size are tokenized once: the balance check records
  // the tokens and execution replays them. The record costs 12 bytes per
  // token, so larger streams are read twice instead.
  constexpr std::size_t recorded_stream_limit = std::size_t{1} << 20;
  // The buffer is lent out for this stream (a form run from inside finds it
  // taken and uses its own); a very large one is not kept afterwards.
  struct Lent {
    std::vector<ContentTokenSpan>& home;
    std::vector<ContentTokenSpan> tokens;
    ~Lent() {
      if (tokens.capacity() <= recorded_stream_limit / 4) home = std::move(tokens);
    }
  } lent{token_buffer_, std::move(token_buffer_)};
  const bool recorded = bytes.size() <= recorded_stream_limit;
  // A stream whose syntax is not balanced is not executed at all, which is not an error. When
  // recorded, the check also fills lent.tokens with the spans replayed below.
  if (recorded ? !content_syntax_is_balanced(bytes, lent.tokens) : !content_syntax_is_balanced(bytes)) return {};

  StreamRun run{rc, context, stream_id, state, {}, marked, {}, false, {}, 0};
  std::vector<Operand> operands;
  ContentTokenizer tokenizer(bytes);
  std::size_t replayed = 0;
  auto next_token = [&]() -> ContentToken {
    if (!recorded) return tokenizer.next();
    // Once the record is used up, a value-initialised token is returned.
    if (replayed >= lent.tokens.size()) return {};
    const ContentTokenSpan& span = lent.tokens[replayed++];
    return ContentToken{span.kind, bytes.substr(span.offset, span.length), span.terminated};
  };
  for (;;) {
    ContentToken token = next_token();
    if (token.kind == ContentTokenKind::End) break;
    check_operand_limits(run, token);
    if (token.kind == ContentTokenKind::Bare) {
      const char first = token.text[0];
      // A bare token is an operand when it starts like a number or is true, false or null; every
      // other bare token is an operator. Names, strings and brackets are always operands.
      const bool operand = starts_number(first) ||
                           ((first == 't' || first == 'f' || first == 'n') &&
                            (token.text == "true" || token.text == "false" || token.text == "null"));
      if (!operand) {
        // The operator receives every operand gathered since the previous one, then they are
        // dropped, even when dispatch did nothing with them.
        if (auto r = dispatch(run, token.text, operands); !r) return r;
        operands.clear();
        // The inline image's dictionary was handled by inspect_inline_images; here its tokens are
        // passed over up to ID so they are not taken as operands.
        if (token.text == "BI") {
          // The image dictionary and data were looked at before execution.
          for (;;) {
            ContentToken t = next_token();
            if (t.kind == ContentTokenKind::End) break;
            if (t.kind == ContentTokenKind::Bare && t.text == "ID") {
              // The record resumes after the data already.
              if (!recorded) tokenizer.skip_inline_image_data();
              break;
            }
          }
        }
        continue;
      }
    }
    // When full, the earliest operand is dropped. Example: the 65537th operand without an operator
    // removes the first, so an operator still sees its own operands, which come last.
    if (operands.size() >= max_held_operands) operands.erase(operands.begin());
    operands.push_back(Operand{token.kind, token.text});
  }
  // One finding per stream lists every inherited name in first-use order, for example "... refers
  // to resources inherited from its page: /F1, /Im0".
  if (!run.inherited_names.empty()) {
    std::string names;
    for (const std::string& name : run.inherited_names) {
      if (!names.empty()) names += ", ";
      names += name;
    }
    summary_.inherited_resources.push_back(RuleFailure{
        capped(format("{} refers to resources inherited from its page: {}", context, names)), stream_id});
  }
  return {};
}

// ------------------------------------------------------------ operators

Result<void> Executor::dispatch(StreamRun& run, std::string_view op, std::span<const Operand> operands) {
  const Op kind = classify(op);
  const ResourceContext& rc = run.rc;
  GraphicsState& gs = run.state;
  // scn and SCN with a pattern take the pattern's name as their last operand, after any colour
  // components.
  auto last_name = [&]() -> std::optional<std::string> {
    if (operands.empty()) return std::nullopt;
    return name_operand(operands.back());
  };
  // Looks a name up and remembers it when only inherited resources had it.
  auto lookup = [&](std::string_view category, const std::string& name) -> Result<std::optional<FoundResource>> {
    for (const auto& seen : run.looked_up) {
      if (seen.category == category && seen.name == name) return seen.found;
    }
    std::optional<FoundResource> found;
    bool inherited = false;
    if (rc.resources) {
      auto once = resource_once(*rc.resources, category, name, rc.owner);
      if (!once) return once;
      found = std::move(*once);
      inherited = found && rc.resources_are_inherited;
    }
    if (!found && rc.page_resources) {
      auto once = resource_once(*rc.page_resources, category, name, format("page {}", current_page_));
      if (!once) return once;
      found = std::move(*once);
      inherited = found.has_value();
    }
    if (inherited) {
      std::string written = "/" + name;
      if (std::find(run.inherited_names.begin(), run.inherited_names.end(), written) == run.inherited_names.end()) {
        run.inherited_names.push_back(std::move(written));
      }
    }
    constexpr std::size_t remembered = 64;
    if (run.looked_up.size() < remembered) run.looked_up.push_back({category, name, found});
    return found;
  };
  // A side painted before any colour was selected for it uses the initial DeviceGray. Overprint
  // with ICCBased CMYK is then judged per painted side, and the painting is checked for tagging.
  auto paint = [&](bool fill, bool stroke) -> Result<void> {
    if ((fill && !gs.nonstroking_color_space_selected) || (stroke && !gs.stroking_color_space_selected)) {
      if (auto r = note_initial_gray(rc); !r) return r;
    }
    // The overprint flag of the painted side, its ICCBased CMYK space and a nonzero /OPM must all
    // hold for a finding; stroke and fill are judged apart.
    const bool stroke_overprint = stroke && gs.stroking_icc_cmyk && gs.stroking_overprint && gs.overprint_mode != 0;
    const bool fill_overprint = fill && gs.nonstroking_icc_cmyk && gs.nonstroking_overprint && gs.overprint_mode != 0;
    if (stroke_overprint || fill_overprint) {
      tally(summary_.icc_cmyk_overprint, run,
            format("{} paints ICCBased CMYK with overprint mode {} and enabled overprinting", run.context,
                   gs.overprint_mode));
    }
    record_untagged(run, "path painting");
    return {};
  };
  // g, rg and k select a device space, which replaces a pattern or ICC space on that side. Inside
  // a d1 glyph nothing is recorded and the side stays unselected.
  auto device_color = [&](std::string_view default_name, bool stroking) -> Result<void> {
    if (rc.uncolored_type3_glyph) return {};
    // The same resources and context within one stream record the same
    // space: once per device family is enough.
    const unsigned family = default_name == "DefaultGray" ? 1u : default_name == "DefaultRGB" ? 2u : 4u;
    if ((run.device_families_recorded & family) == 0) {
      if (auto r = record_default_color_space(rc, default_name, run.context); !r) return r;
      run.device_families_recorded |= family;
    }
    if (stroking) {
      gs.stroking_color_space_selected = true;
      gs.stroking_pattern = gs.stroking_icc_cmyk = false;
    } else {
      gs.nonstroking_color_space_selected = true;
      gs.nonstroking_pattern = gs.nonstroking_icc_cmyk = false;
    }
    return {};
  };

  switch (kind) {
    case Op::Unknown:
      // The first context of each undefined operator is kept; later uses of the same operator add
      // nothing.
      if (summary_.undefined_operators.find(std::string(op)) == summary_.undefined_operators.end()) {
        summary_.undefined_operators.emplace(std::string(op), run.context);
      }
      return {};
    case Op::Known: return {};
    case Op::q:
      // More saved states than max_reference_depth is an error for the whole run.
      if (run.saved.size() >= limits_.max_reference_depth) {
        return std::unexpected(PdfError::reference_depth(limits_.max_reference_depth));
      }
      run.saved.push_back(gs);
      // The finding comes at the 29th nested q and at most once per stream, even when the depth
      // later drops and rises again.
      if (run.saved.size() >= graphics_nesting_finding_depth && !run.nesting_recorded) {
        run.nesting_recorded = true;
        summary_.excessive_graphics_state_nesting.push_back(
            finding(run, format("{} reaches graphics-state nesting depth {}", run.context, run.saved.size())));
      }
      return {};
    case Op::Q:
      // A Q without a matching q is ignored.
      if (!run.saved.empty()) {
        gs = run.saved.back();
        run.saved.pop_back();
      }
      return {};
    case Op::g: return device_color("DefaultGray", false);
    case Op::G: return device_color("DefaultGray", true);
    case Op::rg: return device_color("DefaultRGB", false);
    case Op::RG: return device_color("DefaultRGB", true);
    case Op::k: return device_color("DefaultCMYK", false);
    case Op::K: return device_color("DefaultCMYK", true);
    case Op::cs:
    case Op::CS: {
      // Exactly one operand is required. Inside a d1 glyph the selection is ignored and the flags
      // are left unchanged.
      if (rc.uncolored_type3_glyph || operands.size() != 1) return {};
      auto name = name_operand(operands[0]);
      if (!name) return {};
      auto selection = [&]() -> Result<ColorSpaceSelection> {
        const std::string where = capped(format("{}/{}", run.context, *name));
        // Device names and Pattern are recorded directly, without looking for resources of that
        // name; record_color_space still replaces device spaces by their defaults.
        if (*name == "DeviceGray" || *name == "DeviceRGB" || *name == "DeviceCMYK" || *name == "Pattern") {
          return record_color_space(rc, reader::Object::make_name(*name), where);
        }
        auto found = lookup("ColorSpace", *name);
        if (!found) return std::unexpected(found.error());
        // An unknown space name yields an empty selection, which still marks the side as selected,
        // with its pattern and ICC flags cleared.
        if (!*found) return ColorSpaceSelection{};
        return record_color_space(rc, (*found)->value, where);
      }();
      if (!selection) return std::unexpected(selection.error());
      if (kind == Op::CS) {
        gs.stroking_pattern = selection->is_pattern;
        gs.stroking_icc_cmyk = selection->is_icc_cmyk;
        gs.stroking_color_space_selected = true;
      } else {
        gs.nonstroking_pattern = selection->is_pattern;
        gs.nonstroking_icc_cmyk = selection->is_icc_cmyk;
        gs.nonstroking_color_space_selected = true;
      }
      return {};
    }
    // Setting colour components changes nothing that the checks track.
    case Op::sc:
    case Op::SC: return {};
    case Op::scn:
    case Op::SCN: {
      const bool pattern = kind == Op::SCN ? gs.stroking_pattern : gs.nonstroking_pattern;
      auto name = last_name();
      // Only a side whose space is Pattern, with a name operand last, runs a pattern; any other
      // scn or SCN only sets colours.
      if (!pattern || !name) return {};
      auto found = lookup("Pattern", *name);
      if (!found) return std::unexpected(found.error());
      if (!*found) return {};
      return execute_pattern((*found)->value, (*found)->key, rc, capped(format("{}/Pattern /{}", run.context, *name)));
    }
    case Op::gs: {
      if (operands.size() != 1) return {};
      auto name = name_operand(operands[0]);
      if (!name) return {};
      auto found = lookup("ExtGState", *name);
      if (!found) return std::unexpected(found.error());
      if (!*found || !(*found)->value.is_dictionary()) return {};
      const reader::Object& dictionary = (*found)->value;
      // Each ExtGState key is added to the summary once per run; the overprint settings still
      // apply at every use.
      if (recorded_extgstates_.insert((*found)->key).second) {
        summary_.extgstates.push_back(ExtGStateUse{(*found)->key, dictionary});
      }
      auto transparency = extgstate_has_transparency(dictionary);
      if (!transparency) return std::unexpected(transparency.error());
      if (*transparency) summary_.pages_with_transparency.insert(current_page_);
      auto op_stroke = resolved_bool(&document_, limits_.max_reference_depth, dictionary, "OP");
      if (!op_stroke) return std::unexpected(op_stroke.error());
      auto op_fill = resolved_bool(&document_, limits_.max_reference_depth, dictionary, "op");
      if (!op_fill) return std::unexpected(op_fill.error());
      auto opm = resolved_integer(&document_, limits_.max_reference_depth, dictionary, "OPM");
      if (!opm) return std::unexpected(opm.error());
      // /op defaults to /OP: with /OP true and no /op both sides overprint, while an explicit /op
      // false turns fill overprint off. An absent /OPM leaves the mode unchanged.
      if (*op_stroke) {
        gs.stroking_overprint = **op_stroke;
        // /op defaults to /OP (ISO 32000-1, Table 58).
        if (!*op_fill) gs.nonstroking_overprint = **op_stroke;
      }
      if (*op_fill) gs.nonstroking_overprint = **op_fill;
      if (*opm) gs.overprint_mode = **opm;
      return {};
    }
    case Op::ri: {
      if (operands.size() != 1) return {};
      auto name = name_operand(operands[0]);
      // Every non-standard intent is recorded with the stream's context; whether a repeated name
      // adds an entry depends on the summary's container.
      if (name && !is_standard_rendering_intent(*name)) summary_.invalid_rendering_intents.emplace(*name, run.context);
      return {};
    }
    case Op::Tf: {
      // Tf needs a font name and a size; with any other count, the font of the graphics state
      // stays as it was.
      if (operands.size() != 2) return {};
      auto name = name_operand(operands[0]);
      gs.font = -1;
      if (!name) return {};
      auto found = lookup("Font", *name);
      if (!found) return std::unexpected(found.error());
      if (!*found) return {};
      // A font key already selected on this page keeps its slot, and only the first selection's
      // location describes it.
      auto [it, inserted] =
          selected_font_indices_.emplace((*found)->key, static_cast<std::int32_t>(selected_fonts_.size()));
      if (inserted) {
        selected_fonts_.push_back(
            SelectedFont{(*found)->key, (*found)->value, capped(format("{}/Font /{}", run.context, *name))});
      }
      gs.font = it->second;
      return {};
    }
    case Op::Tr: {
      if (operands.size() != 1) return {};
      if (auto mode = integer_operand(operands[0])) gs.rendering_mode = *mode;
      return {};
    }
    case Op::Tj:
    case Op::Quote:
    case Op::DoubleQuote:
    case Op::TJ: {
      if (kind == Op::TJ) {
        // TJ needs an array as its last operand. ' needs one string operand and " needs three with
        // the string last; otherwise the operator shows nothing.
        if (operands.empty() || operands.back().kind != ContentTokenKind::CloseArray) return {};
      } else {
        const std::size_t needed = kind == Op::DoubleQuote ? 3 : 1;
        if (operands.size() != needed || !is_string_operand(operands.back())) return {};
      }
      // The buffer is lent out for this operator; a Type 3 glyph shown from
      // inside finds it taken and uses its own.
      std::string shown = std::move(shown_buffer_);
      shown.clear();
      if (kind == Op::TJ) {
        // Scans back to the nearest OpenArray and concatenates the strings after it; the numbers
        // between them only adjust spacing and are left out.
        std::size_t open = operands.size() - 1;
        while (open > 0 && operands[open].kind != ContentTokenKind::OpenArray) --open;
        for (std::size_t i = open; i < operands.size(); ++i) {
          if (is_string_operand(operands[i])) append_string_operand(operands[i], shown);
        }
      } else {
        append_string_operand(operands.back(), shown);
      }
      auto shown_done = show_text(run, shown);
      // The buffer is handed back before the result is returned, so the next text operator can
      // reuse it.
      shown_buffer_ = std::move(shown);
      return shown_done;
    }
    case Op::Do: {
      if (operands.size() != 1) return {};
      auto name = name_operand(operands[0]);
      if (!name) return {};
      auto found = lookup("XObject", *name);
      if (!found) return std::unexpected(found.error());
      if (!*found) return {};
      // The written value: the resource's reference when it has one.
      reader::Object written = (*found)->value;
      return execute_xobject(XObjectUseKind::Painted, written, (*found)->key, rc, gs, run.marked,
                             capped(format("{}/XObject /{}", run.context, *name)));
    }
    case Op::sh: {
      // Ignored inside a d1 glyph or without exactly one operand; a shading found is checked for
      // tagging, and its /ColorSpace is recorded.
      if (rc.uncolored_type3_glyph || operands.size() != 1) return {};
      auto name = name_operand(operands[0]);
      if (!name) return {};
      auto found = lookup("Shading", *name);
      if (!found) return std::unexpected(found.error());
      if (!*found) return {};
      record_untagged(run, "shading");
      auto shading = dictionary_based((*found)->value);
      // A shading that is neither a dictionary nor stream-based yields nothing further.
      if (!shading) return {};
      auto space = resolved_dictionary_entry(*shading, "ColorSpace");
      if (!space) return std::unexpected(space.error());
      if (!*space) return {};
      auto r = record_color_space(rc, **space, capped(format("{}/Shading /{}", run.context, *name)));
      if (!r) return std::unexpected(r.error());
      return {};
    }
    case Op::BI: record_untagged(run, "inline image"); return {};
    // S and s stroke; f, F and f* fill; B, B*, b and b* do both. The other path operators are
    // Known and do nothing.
    case Op::S:
    case Op::s: return paint(false, true);
    case Op::f:
    case Op::F:
    case Op::fstar: return paint(true, false);
    case Op::B:
    case Op::Bstar:
    case Op::b:
    case Op::bstar: return paint(true, true);
    case Op::BMC: return begin_marked_content(run, operands, false);
    case Op::BDC: return begin_marked_content(run, operands, true);
    case Op::EMC:
      // An EMC without an open section is ignored, which keeps a stream's stray EMC from closing a
      // section its caller opened.
      if (!run.marked.empty()) run.marked.pop_back();
      return {};
  }
  return {};
}

Result<void> Executor::show_text(StreamRun& run, std::string_view shown) {
  const GraphicsState& gs = run.state;
  // The initial-gray note comes before the empty and no-font checks, so even such text counts as
  // painting with DeviceGray.
  if (!gs.nonstroking_color_space_selected) {
    if (auto r = note_initial_gray(run.rc); !r) return r;
  }
  if (shown.empty() || gs.font < 0) return {};
  const MarkedEntry* top = run.marked.empty() ? nullptr : &run.marked.back();
  const std::optional<std::int64_t> mcid = top ? top->innermost_mcid : std::nullopt;

  // Text under no section with /Lang passes only when its page and MCID appear in
  // tagged_text_language_; text without an MCID or page id always fails.
  if (pdfua_ && run.rc.inspect_pdfua_content && (!top || top->languages == 0)) {
    const bool covered = current_page_object_id_ && mcid &&
                         tagged_text_language_.contains({*current_page_object_id_, *mcid});
    if (!covered) {
      // Once per text operator: put together without the formatter.
      scratch_.assign(run.context);
      scratch_ += " text has no local, inherited, or catalog /Lang";
      tally(summary_.text_language_failures, run, scratch_);
    }
  }
  record_untagged(run, "text");

  // gs.font is nonnegative here and is a slot of this page, as Tf sets it only from
  // selected_fonts_.
  const SelectedFont& font = selected_fonts_[static_cast<std::size_t>(gs.font)];
  // Looked up before inserting: emplace would build a node for every
  // text operator only to throw it away.
  auto it = font_indices_.find(font.key);
  const bool inserted = it == font_indices_.end();
  // A font's first use adds its entry, and the rendering mode in force at that first use is the
  // one kept.
  if (inserted) it = font_indices_.emplace(font.key, summary_.fonts.size()).first;
  if (inserted) {
    FontUse use;
    use.key = font.key;
    use.object = font.object;
    use.description = font.description;
    use.rendering_mode = gs.rendering_mode;
    summary_.fonts.push_back(std::move(use));
    auto subtype = font.object.is_dictionary() ? font.object.get("Subtype") : std::nullopt;
    font_is_type3_.push_back(subtype && subtype->is_name("Type3"));
    font_is_composite_.push_back(subtype && subtype->is_name("Type0"));
  }
  const std::size_t index = it->second;
  FontUse& use = summary_.fonts[index];
  if (gs.rendering_mode != 3) use.shown_bytes.append(shown);
  const bool actual_text = top && top->actual_texts > 0;
  // Consecutive runs of a simple font with the same surroundings are kept as
  // one: every byte is one code, so nothing that reads runs can tell.
  if (!font_is_composite_[index] && !use.text_runs.empty()) {
    FontTextRun& last = use.text_runs.back();
    if (last.actual_text_present == actual_text && last.page_object_id == current_page_object_id_ &&
        last.marked_content_id == mcid) {
      last.shown_bytes.append(shown);
      // Type 3 glyphs run for the shown bytes whether or not the run was merged.
      if (font_is_type3_[index]) return execute_type3_glyphs(index, std::string(shown), run.rc);
      return {};
    }
  }
  use.text_runs.push_back(FontTextRun{std::string(shown), actual_text, current_page_object_id_, mcid});
  if (font_is_type3_[index]) return execute_type3_glyphs(index, std::string(shown), run.rc);
  return {};
}

// Once set the flag stays set, so later calls do no lookups. Only the resources in force are
// searched for DefaultGray, not page_resources.
Result<void> Executor::note_initial_gray(const ResourceContext& rc) {
  if (summary_.uses_default_gray) return {};
  if (rc.resources) {
    auto found = resource_once(*rc.resources, "ColorSpace", "DefaultGray", rc.owner);
    if (!found) return std::unexpected(found.error());
    if (*found) return {};
  }
  summary_.uses_default_gray = true;
  return {};
}

void Executor::record_untagged(StreamRun& run, std::string_view kind) {
  if (!pdfua_ || !run.rc.inspect_pdfua_content) return;
  // Content counts as covered when the top section, or any section enclosing it, is an artifact or
  // carries an MCID; the counts on the top entry tell this.
  if (!run.marked.empty() && (run.marked.back().artifacts > 0 || run.marked.back().tagged > 0)) return;
  scratch_.clear();
  scratch_ += run.context;
  scratch_ += " contains ";
  scratch_ += kind;
  scratch_ += " that is neither /Artifact nor tagged real content";
  // Findings with the same text from the same stream are gathered in one tally.
  summary_.untagged_content.add(scratch_, run.stream_id);
}

Result<PropertyFacts> Executor::property_facts(StreamRun& run, std::span<const Operand> operands) {
  PropertyFacts facts;
  if (operands.empty()) return facts;
  // A name refers to the /Properties resources; in the page resources the owner is only "page".
  if (operands.back().kind == ContentTokenKind::Name) {
    // A named property list of the /Properties resources.
    auto found = [&]() -> Result<std::optional<FoundResource>> {
      std::string name = decode_pdf_name(operands.back().text);
      if (run.rc.resources) {
        auto once = resource_once(*run.rc.resources, "Properties", name, run.rc.owner);
        if (!once || *once) return once;
      }
      if (run.rc.page_resources) return resource_once(*run.rc.page_resources, "Properties", name, "page");
      return std::optional<FoundResource>();
    }();
    if (!found) return std::unexpected(found.error());
    // A named property list that is not a dictionary yields no facts.
    if (!*found || !(*found)->value.is_dictionary()) return facts;
    const reader::Object& p = (*found)->value;
    // Resolved through references; a missing or non-integer /MCID leaves facts.mcid empty.
    auto mcid = resolved_integer(&document_, limits_.max_reference_depth, p, "MCID");
    if (!mcid) return std::unexpected(mcid.error());
    facts.mcid = *mcid;
    facts.has_lang = contains_key(p, "Lang");
    facts.has_actual_text = contains_key(p, "ActualText");
    facts.has_alt = contains_key(p, "Alt");
    facts.has_expansion = contains_key(p, "E");
    if (facts.has_lang) {
      auto lang = resolved_dictionary_entry(p, "Lang");
      if (!lang) return std::unexpected(lang.error());
      if (*lang && (*lang)->is_string()) facts.lang_bytes = (*lang)->string_bytes();
    }
    return facts;
  }
  if (operands.back().kind != ContentTokenKind::CloseDictionary) return facts;
  // An inline dictionary: find its start, then read the top-level entries.
  std::size_t depth = 0;
  std::size_t open = operands.size();
  for (std::size_t i = operands.size(); i-- > 0;) {
    auto k = operands[i].kind;
    if (k == ContentTokenKind::CloseDictionary || k == ContentTokenKind::CloseArray) ++depth;
    if (k == ContentTokenKind::OpenDictionary || k == ContentTokenKind::OpenArray) {
      if (--depth == 0) {
        open = i;
        break;
      }
    }
  }
  if (open >= operands.size()) return facts;
  // i + 1 < size keeps the value inside the operands and stops before the closing >>.
  for (std::size_t i = open + 1; i + 1 < operands.size();) {
    if (operands[i].kind != ContentTokenKind::Name) {
      i = skip_value(operands, i);
      continue;
    }
    std::string key = decode_pdf_name(operands[i].text);
    const Operand& value = operands[i + 1];
    // A null value counts as an absent key for /Lang, /ActualText, /Alt and /E.
    const bool null_value = value.kind == ContentTokenKind::Bare && value.text == "null";
    if (key == "MCID") {
      // A non-integer MCID such as 3.5 or a name leaves the MCID empty.
      facts.mcid = integer_operand(value);
    } else if (key == "Lang" && !null_value) {
      facts.has_lang = true;
      if (is_string_operand(value)) {
        std::string bytes;
        append_string_operand(value, bytes);
        facts.lang_bytes = std::move(bytes);
      }
    } else if (key == "ActualText" && !null_value) {
      facts.has_actual_text = true;
    } else if (key == "Alt" && !null_value) {
      facts.has_alt = true;
    } else if (key == "E" && !null_value) {
      facts.has_expansion = true;
    }
    i = skip_value(operands, i + 1);
  }
  return facts;
}

Result<void> Executor::begin_marked_content(StreamRun& run, std::span<const Operand> operands, bool with_properties) {
  // The tag must be a name; without one, or for BDC without a property operand, no section is
  // opened, and the matching EMC will then close the section below.
  if (operands.empty()) return {};
  auto tag = name_operand(operands.front());
  if (!tag) return {};
  PropertyFacts facts;
  if (with_properties) {
    if (operands.size() < 2) return {};
    auto read = property_facts(run, operands.subspan(1));
    if (!read) return std::unexpected(read.error());
    facts = std::move(*read);
  }
  // More open sections than max_reference_depth is an error for the whole run.
  if (run.marked.size() >= limits_.max_reference_depth) {
    return std::unexpected(PdfError::reference_depth(limits_.max_reference_depth));
  }
  const MarkedEntry* below = run.marked.empty() ? nullptr : &run.marked.back();
  MarkedEntry entry;
  if (below) {
    entry.artifacts = below->artifacts;
    entry.tagged = below->tagged;
    entry.languages = below->languages;
    entry.actual_texts = below->actual_texts;
    entry.innermost_mcid = below->innermost_mcid;
  }
  entry.content.is_artifact = *tag == "Artifact";
  const bool checked = pdfua_ && run.rc.inspect_pdfua_content;
  // Judged against the counts of the enclosing sections, copied above, before this section's own
  // property is added.
  if (entry.content.is_artifact && checked && entry.tagged > 0) {
    tally(summary_.artifacts_inside_tagged_content, run,
          format("{} contains /Artifact marked content inside tagged content", run.context));
  }
  if (with_properties) {
    // Only Span sections with properties are checked, and only where neither they nor an enclosing
    // section has /Lang. The section's own MCID is used, else the enclosing one.
    if (*tag == "Span" && checked && entry.languages == 0 && !facts.has_lang) {
      const std::optional<std::int64_t> mcid = facts.mcid ? facts.mcid : entry.innermost_mcid;
      const bool covered = current_page_object_id_ && mcid &&
                           tagged_text_language_.contains({*current_page_object_id_, *mcid});
      if (!covered) {
        if (facts.has_actual_text) {
          tally(summary_.span_actual_text_language_failures, run,
                format("{} Span marked content /ActualText has no local, inherited, or catalog /Lang", run.context));
        }
        if (facts.has_alt) {
          tally(summary_.span_alt_text_language_failures, run,
                format("{} Span marked content /Alt has no local, inherited, or catalog /Lang", run.context));
        }
        if (facts.has_expansion) {
          tally(summary_.span_expansion_text_language_failures, run,
                format("{} Span marked content /E has no local, inherited, or catalog /Lang", run.context));
        }
      }
    }
    // An MCID makes this section tagged content, and marks every form being executed as containing
    // an MCID.
    if (facts.mcid) {
      entry.content.mcid = facts.mcid;
      entry.content.is_tagged_content = true;
      entry.innermost_mcid = facts.mcid;
      for (PdfObjectId form : form_stack_) summary_.form_xobjects[form].contains_mcid = true;
      if (checked && entry.artifacts > 0) {
        tally(summary_.tagged_content_inside_artifacts, run,
              format("{} contains tagged content inside /Artifact marked content", run.context));
      }
    }
    entry.content.actual_text_present = facts.has_actual_text;
    entry.content.lang_present = facts.has_lang;
    // Only a string /Lang is validated, against the PDF/A-1, PDF/A-2/3 and PDF/UA-1 rules, each
    // giving its own finding list.
    if (facts.lang_bytes) {
      const std::string text = decode_pdf_text_string(*facts.lang_bytes);
      const std::string where = format("{} marked-content property list /Lang is not an RFC 1766 language identifier",
                                       run.context);
      if (!language::is_language_tag(text)) summary_.language_failures.push_back(finding(run, where));
      if (!language::is_language_tag_pdfa23(text)) summary_.language_failures_pdfa23.push_back(finding(run, where));
      if (!language::is_language_tag_pdfua1(text)) summary_.language_failures_pdfua1.push_back(finding(run, where));
    }
  }
  // Each count rises by at most one per section; the counts are copied into nested sections and
  // vanish with the entry at EMC.
  if (entry.content.is_artifact) ++entry.artifacts;
  if (entry.content.is_tagged_content) ++entry.tagged;
  if (entry.content.lang_present) ++entry.languages;
  if (entry.content.actual_text_present) ++entry.actual_texts;
  run.marked.push_back(entry);
  return {};
}

// ------------------------------------------------------------ XObjects, patterns, glyphs

Result<bool> Executor::enter(std::optional<PdfObjectId> id) {
  if (!id) {
    // A direct object cannot be reached again through itself, but it still
    // takes a level of depth.
    if (execution_stack_.size() >= limits_.max_reference_depth) {
      return std::unexpected(PdfError::reference_depth(limits_.max_reference_depth));
    }
    return true;
  }
  if (std::find(execution_stack_.begin(), execution_stack_.end(), *id) != execution_stack_.end()) return false;
  if (execution_stack_.size() >= limits_.max_reference_depth) {
    return std::unexpected(PdfError::reference_depth(limits_.max_reference_depth));
  }
  execution_stack_.push_back(*id);
  return true;
}

// Records each use under its key: one entry per key holds every kind of use seen and the number of
// uses. Images then record their colour space, alternates and masks; forms are executed.
Result<void> Executor::execute_xobject(XObjectUseKind kind, const reader::Object& written, ResourceKey key,
                                       const ResourceContext& rc, const GraphicsState& state,
                                       std::vector<MarkedEntry>& marked, const std::string& context) {
  auto value = resolved(written);
  if (!value) return std::unexpected(value.error());
  if (!*value || !(*value)->is_stream()) return {};
  const reader::Object& stream = **value;
  const reader::Object dictionary = stream.stream_dictionary();
  const std::optional<PdfObjectId> id = key.object_id();

  auto [entry, inserted] = summary_.xobjects.try_emplace(key);
  XObjectUse& use = entry->second;
  if (inserted) {
    use.key = key;
    use.object = stream;
  }
  switch (kind) {
    case XObjectUseKind::Painted: use.painted = true; break;
    case XObjectUseKind::Appearance: use.appearance = true; break;
    case XObjectUseKind::Alternate: use.alternate = true; break;
    case XObjectUseKind::ExplicitMask: use.explicit_mask = true; break;
    case XObjectUseKind::SoftMask: use.soft_mask = true; break;
  }
  // saturating_add keeps a count that would overflow at its maximum.
  use.occurrences = saturating_add(use.occurrences, 1);

  auto subtype = dictionary.get("Subtype");
  if (subtype && subtype->is_name("Image")) {
    if (kind == XObjectUseKind::Painted) {
      // A temporary StreamRun only carries the context and marked stack to record_untagged; it
      // executes nothing.
      StreamRun probe{rc, context, id, state, {}, marked, {}, false, {}, 0};
      record_untagged(probe, "image XObject");
    }
    auto entered = enter(id);
    if (!entered) return std::unexpected(entered.error());
    // An image already being executed, reached again through its own alternates or masks, is
    // skipped.
    if (!*entered) return {};
    auto result = [&]() -> Result<void> {
      auto mask = resolved_bool(&document_, limits_.max_reference_depth, dictionary, "ImageMask");
      if (!mask) return std::unexpected(mask.error());
      // Stencil masks (/ImageMask true) and images inside d1 glyphs take their colour elsewhere,
      // so no colour space is recorded for them.
      if (!(*mask && **mask) && !rc.uncolored_type3_glyph) {
        auto space = resolved_dictionary_entry(dictionary, "ColorSpace");
        if (!space) return std::unexpected(space.error());
        if (*space) {
          auto r = record_color_space(rc, **space, context);
          if (!r) return std::unexpected(r.error());
        }
      }
      auto alternates = resolved_dictionary_entry(dictionary, "Alternates");
      if (!alternates) return std::unexpected(alternates.error());
      // Each /Image entry of /Alternates is recorded as an alternate use, with its masks and
      // alternates in turn.
      if (*alternates && (*alternates)->is_array()) {
        for (std::size_t i = 0; i < (*alternates)->array_size(); ++i) {
          auto alternate = resolved((*alternates)->array_item(i));
          if (!alternate) return std::unexpected(alternate.error());
          if (!*alternate || !(*alternate)->is_dictionary()) continue;
          auto image = (*alternate)->get("Image");
          if (!image) continue;
          std::string where = capped(format("{}/Alternate {}", context, i + 1));
          ResourceKey alternate_key = image->is_reference() ? ResourceKey::indirect(image->reference_id())
                                                            : ResourceKey::direct("Alternate", where);
          if (auto r = execute_xobject(XObjectUseKind::Alternate, *image, alternate_key, rc, state, marked, where); !r) {
            return r;
          }
        }
      }
      for (auto [name, mask_kind] : {std::pair{"Mask", XObjectUseKind::ExplicitMask},
                                     std::pair{"SMask", XObjectUseKind::SoftMask}}) {
        auto entry_value = dictionary.get(name);
        if (!entry_value) continue;
        auto target = resolved(*entry_value);
        if (!target) return std::unexpected(target.error());
        // Only stream values count: a /Mask array of colour ranges records no mask use.
        if (!*target || !(*target)->is_stream()) continue;
        std::string where = capped(format("{}/{}", context, name));
        ResourceKey mask_key = entry_value->is_reference() ? ResourceKey::indirect(entry_value->reference_id())
                                                           : ResourceKey::direct(name, where);
        if (auto r = execute_xobject(mask_kind, *entry_value, mask_key, rc, state, marked, where); !r) return r;
      }
      return {};
    }();
    // leave runs after the lambda whether it failed or not, so the stack stays balanced.
    leave(id);
    return result;
  }
  if (subtype && subtype->is_name("Form")) {
    // Forms drawn as appearances skip PDF/UA checks; other forms keep whatever setting their
    // caller had.
    return execute_form(stream, id, rc, state, marked, context,
                        kind != XObjectUseKind::Appearance && rc.inspect_pdfua_content);
  }
  return {};
}

Result<void> Executor::execute_form(const reader::Object& form, std::optional<PdfObjectId> id,
                                    const ResourceContext& rc, const GraphicsState& state,
                                    std::vector<MarkedEntry>& marked, const std::string& context,
                                    bool inspect_pdfua_content) {
  // References count every use, including those skipped because the form is already on the stack.
  if (id) {
    FormXObjectUse& use = summary_.form_xobjects[*id];
    use.references = saturating_add(use.references, 1);
  }
  // A form invoked again from inside itself is not executed a second time.
  if (id && std::find(form_stack_.begin(), form_stack_.end(), *id) != form_stack_.end()) return {};
  if (form_invocations_ >= limits_.max_form_invocations) {
    return std::unexpected(PdfError::form_invocation_limit(limits_.max_form_invocations));
  }
  ++form_invocations_;
  auto entered = enter(id);
  if (!entered) return std::unexpected(entered.error());
  if (!*entered) return {};

  auto result = [&]() -> Result<void> {
    const reader::Object dictionary = form.stream_dictionary();
    ResourceContext inner;
    inner.inspect_pdfua_content = inspect_pdfua_content;
    inner.uncolored_type3_glyph = rc.uncolored_type3_glyph;
    // Names a form's own resources lack fall back to the caller's page resources, or at page level
    // to the page's resources.
    inner.page_resources = rc.page_resources ? rc.page_resources : rc.resources;
    auto own = resolved_dictionary_entry(dictionary, "Resources");
    if (!own) return std::unexpected(own.error());
    if (*own && (*own)->is_dictionary()) {
      inner.resources = std::move(**own);
      auto written = dictionary.get("Resources");
      inner.owner = written && written->is_reference() ? to_string(written->reference_id())
                                                        : (id ? to_string(*id) : context);
    } else {
      // A form without its own /Resources uses the caller's resources as inherited ones and has no
      // further fallback.
      inner.resources = rc.resources;
      inner.owner = rc.owner;
      inner.resources_are_inherited = true;
      inner.page_resources.reset();
    }
    auto group = resolved_dictionary_entry(dictionary, "Group");
    if (!group) return std::unexpected(group.error());
    if (*group && (*group)->is_dictionary() && transparency_group_present(**group)) {
      summary_.pages_with_transparency.insert(current_page_);
      if (auto r = record_group_color_space(inner, **group, context + "/Group"); !r) return r;
    }
    // The id is on form_stack_ only while its stream runs, so MCIDs inside mark it and a recursive
    // use is skipped.
    if (id) form_stack_.push_back(*id);
    auto executed = execute_stream(form, inner, state, marked, context);
    if (id) form_stack_.pop_back();
    return executed;
  }();
  leave(id);
  return result;
}

Result<void> Executor::execute_pattern(const reader::Object& value, const ResourceKey& key, const ResourceContext& rc,
                                       const std::string& context) {
  const std::optional<PdfObjectId> id = key.object_id();
  // An indirect pattern runs once per run: later uses, on any page, return at once.
  if (id && !executed_patterns_.insert(*id).second) return {};
  auto dictionary = dictionary_based(value);
  if (!dictionary) return {};
  auto type = resolved_integer(&document_, limits_.max_reference_depth, *dictionary, "PatternType");
  if (!type) return std::unexpected(type.error());
  // A shading pattern (type 2) has no content; only its shading's /ColorSpace is recorded.
  if (*type == 2) {
    auto shading = resolved_dictionary_entry(*dictionary, "Shading");
    if (!shading) return std::unexpected(shading.error());
    if (!*shading) return {};
    auto shading_dictionary = dictionary_based(**shading);
    if (!shading_dictionary) return {};
    auto space = resolved_dictionary_entry(*shading_dictionary, "ColorSpace");
    if (!space) return std::unexpected(space.error());
    if (!*space) return {};
    auto r = record_color_space(rc, **space, context);
    if (!r) return std::unexpected(r.error());
    return {};
  }
  // Only a tiling pattern (type 1) stored as a stream is executed; other types and values do
  // nothing.
  if (*type != 1 || !value.is_stream()) return {};
  auto entered = enter(id);
  if (!entered) return std::unexpected(entered.error());
  if (!*entered) return {};
  auto result = [&]() -> Result<void> {
    ResourceContext inner;
    inner.uncolored_type3_glyph = rc.uncolored_type3_glyph;
    auto own = resolved_dictionary_entry(*dictionary, "Resources");
    if (!own) return std::unexpected(own.error());
    if (*own && (*own)->is_dictionary()) {
      inner.resources = std::move(**own);
      inner.page_resources = rc.page_resources ? rc.page_resources : rc.resources;
      inner.owner = id ? to_string(*id) : context;
    } else {
      inner.resources = rc.resources;
      inner.owner = rc.owner;
      inner.resources_are_inherited = true;
    }
    // A pattern's content starts with the initial graphics state and an empty marked-content
    // stack; it is not part of the surrounding marked content.
    std::vector<MarkedEntry> marked;
    return execute_stream(value, inner, GraphicsState{}, marked, context);
  }();
  leave(id);
  return result;
}

Result<void> Executor::execute_type3_glyphs(std::size_t font_index, const std::string& shown,
                                            const ResourceContext& rc) {
  // Copies are taken because running a glyph can add fonts to summary_.fonts, which may move its
  // elements.
  const FontUse& use = summary_.fonts[font_index];
  const ResourceKey key = use.key;
  const reader::Object font = use.object;
  const std::string description = use.description;
  auto glyphs = type3_glyphs_.find(key);
  // The encoding of each Type 3 font is read once, at its first shown text.
  if (glyphs == type3_glyphs_.end()) {
    auto encoding = simple_font_encoding(&document_, font, limits_.max_reference_depth);
    if (!encoding) return std::unexpected(encoding.error());
    glyphs = type3_glyphs_.emplace(key, Type3Glyphs{std::move(*encoding), {}}).first;
  }
  // A byte seen before selected a glyph that already ran (or none).
  std::string fresh;
  // Example: the first "aab" leaves "ab" fresh; a later "abc" leaves only "c". A byte that maps to
  // no glyph is also never looked up again.
  for (char c : shown) {
    bool& handled = glyphs->second.handled[static_cast<std::uint8_t>(c)];
    if (!handled) fresh.push_back(c);
    handled = true;
  }
  if (fresh.empty()) return {};
  const std::set<std::string> names = type3_glyph_names(glyphs->second.encoding, fresh);
  if (names.empty()) return {};
  auto procedures = resolved_dictionary_entry(font, "CharProcs");
  if (!procedures) return std::unexpected(procedures.error());
  if (!*procedures || !(*procedures)->is_dictionary()) return {};
  for (const std::string& name : names) {
    // Each glyph name runs once per font key for the whole run.
    if (!executed_glyphs_.emplace(key, name).second) continue;
    auto written = (*procedures)->get(name);
    if (!written) continue;
    auto glyph = resolved(*written);
    if (!glyph) return std::unexpected(glyph.error());
    if (!*glyph || !(*glyph)->is_stream()) continue;
    const std::optional<PdfObjectId> id =
        written->is_reference() ? std::optional<PdfObjectId>(written->reference_id()) : std::nullopt;
    auto entered = enter(id);
    if (!entered) return std::unexpected(entered.error());
    if (!*entered) continue;
    auto result = [&]() -> Result<void> {
      ResourceContext inner;
      // The glyph uses its font's /Resources and falls back to the caller's; without them the
      // caller's resources are used as inherited.
      auto own = resolved_dictionary_entry(font, "Resources");
      if (!own) return std::unexpected(own.error());
      if (*own && (*own)->is_dictionary()) {
        inner.resources = std::move(**own);
        inner.page_resources = rc.page_resources ? rc.page_resources : rc.resources;
        inner.owner = description;
      } else {
        inner.resources = rc.resources;
        inner.owner = rc.owner;
        inner.resources_are_inherited = true;
      }
      DecodedStreamCache::Outcome scratch;
      const auto& outcome = context_.run.streams.decoded(**glyph, scratch);
      if (!outcome) {
        if (outcome.error().limit_exceeded) {
          return std::unexpected(PdfError::content_decode_limit(limits_.max_decoded_stream_size));
        }
        return {};
      }
      if (auto charged = context_.run.streams.charge(outcome->size()); !charged) return charged;
      std::string_view bytes(reinterpret_cast<const char*>(outcome->data()), outcome->size());
      // A glyph described with d1 is a stencil: its colour comes from the
      // text, and colour operators inside it are ignored (ISO 32000-1, 9.6.5).
      ContentTokenizer probe(bytes);
      // The first operator decides: d1 makes the glyph a stencil; d0 or anything else leaves it
      // coloured. Numbers before it are skipped.
      for (ContentToken t = probe.next(); t.kind != ContentTokenKind::End; t = probe.next()) {
        if (t.kind != ContentTokenKind::Bare || starts_number(t.text[0])) continue;
        inner.uncolored_type3_glyph = t.text == "d1";
        break;
      }
      std::vector<MarkedEntry> marked;
      const std::string where = capped(format("{}/CharProc /{}", description, name));
      // Glyphs start with the initial graphics state and an empty marked-content stack, apart from
      // the text that showed them.
      return execute_bytes(bytes, id, inner, GraphicsState{}, marked, where);
    }();
    leave(id);
    if (!result) return result;
  }
  return {};
}

// ------------------------------------------------------------ colour spaces

void Executor::record_selected(const reader::Object& value, const std::string& context) {
  // An indirect space is identified by context and id. A direct one is identified by context plus
  // its name or text, so the same direct space at the same place is recorded once. Example:
  // DeviceGray under "page 1/DeviceGray" repeats add nothing.
  std::optional<PdfObjectId> id = value.object_id();
  std::string identity = id ? context : context + '\n' + (value.is_name() ? value.name() : value.debug_text());
  if (!recorded_color_spaces_.emplace(std::move(identity), id).second) return;
  summary_.selected_color_spaces.push_back(SelectedColorSpace{value, context});
}

Result<void> Executor::record_default_color_space(const ResourceContext& rc, std::string_view default_name,
                                                  const std::string& context) {
  // g, rg and k select the device space, unless a default space in the
  // resources replaces it (ISO 32000-1, 8.6.5.6); either is the selection.
  std::optional<FoundResource> found;
  // Only the resources in force are searched for the default space, not page_resources.
  if (rc.resources) {
    auto once = resource_once(*rc.resources, "ColorSpace", std::string(default_name), rc.owner);
    if (!once) return std::unexpected(once.error());
    found = std::move(*once);
  }
  if (!found) {
    const std::string_view device = default_name == "DefaultGray"  ? "DeviceGray"
                                    : default_name == "DefaultRGB" ? "DeviceRGB"
                                                                   : "DeviceCMYK";
    // Without a default space, the device space itself is recorded, located under the device name.
    record_selected(reader::Object::make_name(device), capped(format("{}/{}", context, device)));
    return {};
  }
  auto r = record_color_space(rc, found->value, capped(format("{}/{}", context, default_name)));
  if (!r) return std::unexpected(r.error());
  return {};
}

Result<ColorSpaceSelection> Executor::record_color_space(const ResourceContext& rc, const reader::Object& start,
                                                         const std::string& context) {
  ColorSpaceSelection selection;
  reader::Object current = start;
  Visited visited;
  // The selection's own family decides pattern and ICC CMYK; the bases and
  // alternates below it are recorded too, as they are used for rendering.
  bool top = true;
  for (std::uint64_t depth = 0;; ++depth) {
    if (depth > limits_.max_reference_depth) return std::unexpected(PdfError::reference_depth(limits_.max_reference_depth));
    // A reference seen before ends the walk with what was gathered so far.
    if (current.is_reference() && !visited.insert(current.reference_id())) return selection;  // a cycle ends here
    auto value = resolved(current);
    if (!value) return std::unexpected(value.error());
    if (!*value) return selection;
    current = std::move(**value);
    if (current.is_name()) {
      const std::string name = current.name();
      if (name == "Pattern") {
        if (top) selection.is_pattern = true;
        record_selected(current, context);
        return selection;
      }
      // Device names look up their Default space; any other name is looked up as a ColorSpace
      // resource of that name.
      std::string_view default_name = name == "DeviceGray"   ? "DefaultGray"
                                      : name == "DeviceRGB"  ? "DefaultRGB"
                                      : name == "DeviceCMYK" ? "DefaultCMYK"
                                                             : "";
      std::string lookup = default_name.empty() ? name : std::string(default_name);
      std::optional<FoundResource> found;
      if (rc.resources) {
        auto once = resource_once(*rc.resources, "ColorSpace", lookup, rc.owner);
        if (!once) return std::unexpected(once.error());
        found = std::move(*once);
      }
      if (!found) {
        // A device space without a default replacing it is itself the
        // space; an unknown resource name selects nothing.
        if (!default_name.empty()) record_selected(current, context);
        return selection;
      }
      // A default space replaces the device space (ISO 32000-1, 8.6.5.6).
      if (found->key.object_id() && !visited.insert(*found->key.object_id())) return selection;
      current = std::move(found->value);
      continue;
    }
    // Arrays and other non-name values are recorded as selected before their family is read.
    record_selected(current, context);
    if (!current.is_array() || current.array_size() == 0) return selection;
    auto family = current.array_item(0);
    if (!family.is_name()) return selection;
    const std::string family_name = family.name();
    if (family_name == "ICCBased") {
      // ICCBased is judged only at the top; its profile's /N of 4 marks ICC CMYK. Example:
      // [/ICCBased 7 0 R] with /N 4 sets is_icc_cmyk.
      if (!top || current.array_size() < 2) return selection;
      auto profile = resolved(current.array_item(1));
      if (!profile) return std::unexpected(profile.error());
      if (!*profile) return selection;
      if (auto dictionary = dictionary_based(**profile)) {
        auto n = resolved_integer(&document_, limits_.max_reference_depth, *dictionary, "N");
        if (!n) return std::unexpected(n.error());
        if (*n == 4) selection.is_icc_cmyk = true;
      }
      return selection;
    }
    std::size_t next;
    // Indexed and Pattern continue with their base at index 1, Separation and DeviceN with their
    // alternate at index 2. Example: [/Indexed /DeviceRGB 255 ...] records the array, then
    // DeviceRGB (or DefaultRGB if defined).
    if (family_name == "Indexed" || family_name == "Pattern") {
      if (family_name == "Pattern" && top) selection.is_pattern = true;
      next = 1;
    } else if (family_name == "Separation" || family_name == "DeviceN") {
      next = 2;
    } else {
      // Any other family ends the walk after the array itself is recorded.
      return selection;
    }
    if (current.array_size() <= next) return selection;
    top = false;
    current = current.array_item(next);
  }
}

Result<void> Executor::record_group_color_space(const ResourceContext& rc, const reader::Object& dictionary,
                                                const std::string& context) {
  // A group without /CS records nothing.
  auto space = resolved_dictionary_entry(dictionary, "CS");
  if (!space) return std::unexpected(space.error());
  if (!*space) return {};
  auto r = record_color_space(rc, **space, capped(context));
  if (!r) return std::unexpected(r.error());
  return {};
}

bool Executor::transparency_group_present(const reader::Object& dictionary) {
  auto s = dictionary.get("S");
  return s && s->is_name("Transparency");
}

Result<bool> Executor::extgstate_has_transparency(const reader::Object& dictionary) {
  // ISO 32000-1, 11.6.4: a soft mask other than None, constant alpha below
  // 1, or a blend mode other than Normal/Compatible.
  auto smask = resolved_dictionary_entry(dictionary, "SMask");
  if (!smask) return std::unexpected(smask.error());
  // A /SMask other than null or /None means transparency.
  if (*smask && !(*smask)->is_null() && !(*smask)->is_name("None")) return true;
  for (std::string_view key : {"CA", "ca"}) {
    auto alpha = resolved_dictionary_entry(dictionary, key);
    if (!alpha) return std::unexpected(alpha.error());
    // Constant alpha below 1 for stroking (CA) or nonstroking (ca); a non-number value is ignored.
    if (*alpha && (*alpha)->is_number() && (*alpha)->number_value() < 1.0) return true;
  }
  auto blend = resolved_dictionary_entry(dictionary, "BM");
  if (!blend) return std::unexpected(blend.error());
  if (*blend) {
    auto is_plain = [](const reader::Object& name) { return name.is_name("Normal") || name.is_name("Compatible"); };
    if ((*blend)->is_name() && !is_plain(**blend)) return true;
    // For a blend-mode array, only its first entry decides.
    if ((*blend)->is_array() && (*blend)->array_size() > 0) {
      auto first = (*blend)->array_item(0);
      if (first.is_name() && !is_plain(first)) return true;
    }
  }
  return false;
}

// ------------------------------------------------------------ findings

RuleFailure Executor::finding(const StreamRun& run, std::string description) const {
  return RuleFailure{capped(std::move(description)), run.stream_id};
}

void Executor::tally(FindingTally& list, const StreamRun& run, std::string_view description) {
  // Descriptions within the cap are copied as they are; only longer ones are cut by capped.
  list.add(description.size() > max_context_length ? capped(std::string(description)) : std::string(description),
           run.stream_id);
}

}  // namespace

Result<ContentExecutionSummary> inspect(const InspectionContext& context,
                                        const TaggedTextLanguage& tagged_text_language) {
  // Each call runs a fresh Executor over all pages, so no state is shared between calls.
  return Executor(context, tagged_text_language).run();
}

}  // namespace vellox::content_support
