// Placeholder until the XML reader lands.
namespace vellox::xml {}
