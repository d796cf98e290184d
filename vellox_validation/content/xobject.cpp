/*
 * Examines the image, form and PostScript XObjects that content execution reached and turns what
 * it finds into PDF/A rule failures. inspect walks the content summary's XObject map, and one
 * Inspector resolves each entry, reads its /Subtype and appends findings to the lists of an
 * XObjectSummary it owns. When the walk ends, take moves that summary out. A resolution or
 * decoding error stops the walk and discards everything found so far. validate_xobjects then
 * reports each list under a rule identifier, choosing lists and rules by profile.
 */
#include "vellox_validation/content/xobject.hpp"

#include <algorithm>

#include "vellox_validation/content/jpeg2000.hpp"
#include "vellox_validation/core/findings.hpp"
#include "vellox_validation/core/format.hpp"
#include "vellox_validation/document/object_resolution.hpp"

namespace vellox {

namespace xobject {

namespace {

// Prefixes each detail with the same words, e.g. "JPEG2000 image has 2 colour channels".
RuleFailure jpx_failure(std::optional<PdfObjectId> id, std::string_view detail) {
  return RuleFailure{format("JPEG2000 image {}", detail), id};
}

class Inspector {
 public:
  // Holds a reference to the context, so the Inspector must not outlive it; every lookup uses the
  // same reference-depth limit.
  explicit Inspector(const InspectionContext& context)
      : context_(context), document_(&context.document()), depth_(context.limits.max_reference_depth) {}

  Result<void> inspect_use(const ResourceKey& key, const content_support::XObjectUse& use) {
    // A reference that resolves to nothing, or an object that is not dictionary-based, yields
    // neither a finding nor an error.
    auto object = resolve_optional(document_, use.object, depth_);
    if (!object) return std::unexpected(object.error());
    if (!*object) return {};
    auto dictionary = dictionary_based(**object);
    if (!dictionary) return {};
    const std::optional<PdfObjectId> id = key.object_id();
    auto subtype = resolved_name(document_, depth_, *dictionary, "Subtype");
    if (!subtype) return std::unexpected(subtype.error());
    if (*subtype == "Image") {
      // An image is ordinary when painted or used as an alternate or soft mask. One used only as
      // an explicit mask skips the JPEG 2000 and colour-image depth checks, and one used in none
      // of these ways is not inspected.
      const bool ordinary = use.painted || use.alternate || use.soft_mask;
      if (!ordinary && !use.explicit_mask) return {};
      return inspect_image(*dictionary, **object, id, ordinary, use.explicit_mask);
    }
    // A form is inspected whatever the use flags say; a PostScript XObject is recorded only when
    // used in one of the four ways.
    if (*subtype == "Form") return inspect_form(*dictionary, id);
    if (*subtype == "PS" && (use.painted || use.alternate || use.soft_mask || use.explicit_mask)) {
      summary_.postscript_xobject.push_back({"XObject has /Subtype /PS", id});
    }
    return {};
  }

  XObjectSummary take() { return std::move(summary_); }

 private:
  // ISO 19005-1 6.2.4 and ISO 19005-2 6.2.8: no alternates, no OPI, no
  // interpolation, and the bit depths PDF/A knows.
  Result<void> inspect_image(const reader::Object& d, const reader::Object& object, std::optional<PdfObjectId> id,
                             bool is_ordinary_image, bool is_explicit_mask) {
    // JPEG 2000 headers are read only for ordinary images that are streams with a JPXDecode
    // filter; an error there ends the whole walk.
    if (is_ordinary_image && has_jpx_filter(d) && object.is_stream()) {
      if (auto done = inspect_jpeg2000(object, id); !done) return done;
    }
    auto opi = has_non_null_entry(document_, depth_, d, "OPI");
    if (!opi) return std::unexpected(opi.error());
    if (*opi) summary_.image_opi.push_back({"image dictionary contains /OPI", id});
    auto alternates = has_non_null_entry(document_, depth_, d, "Alternates");
    if (!alternates) return std::unexpected(alternates.error());
    if (*alternates) summary_.image_alternates.push_back({"image dictionary contains /Alternates", id});

    auto interpolate = interpolation_requested(d);
    if (!interpolate) return std::unexpected(interpolate.error());
    if (*interpolate) summary_.image_interpolate.push_back({"image dictionary /Interpolate is not false", id});

    auto bits = resolved_integer(document_, depth_, d, "BitsPerComponent");
    if (!bits) return std::unexpected(bits.error());
    // Without /BitsPerComponent no bit-depth rule applies.
    if (!*bits) return {};
    const std::int64_t bpc = **bits;
    // Any image used as an explicit mask must have one bit per component, whatever else it is used
    // for.
    if (is_explicit_mask && bpc != 1) {
      summary_.mask_bits_per_component.push_back({format("image mask dictionary has /BitsPerComponent {}", bpc), id});
    }
    // Only a direct /ImageMask true makes a stencil mask.
    auto image_mask = d.get("ImageMask");
    const bool stencil = image_mask && image_mask->is_boolean() && image_mask->boolean_value();
    // Stencil masks and images used only as explicit masks skip the colour-image depth checks
    // below.
    if (!is_ordinary_image || stencil) return {};
    // One list per profile: a depth of 16 goes only into the PDF/A-1 list, and a depth of 3 goes
    // into both.
    if (bpc != 1 && bpc != 2 && bpc != 4 && bpc != 8) {
      summary_.image_bits_per_component.push_back({format("image dictionary has /BitsPerComponent {}", bpc), id});
    }
    if (bpc != 1 && bpc != 2 && bpc != 4 && bpc != 8 && bpc != 16) {
      summary_.image_bits_per_component_pdfa2.push_back(
          {format("image dictionary has /BitsPerComponent {}", bpc), id});
    }
    return {};
  }

  // Anything but an explicit false asks for interpolation: true, a value of
  // another kind, or a reference that leads nowhere.
  Result<bool> interpolation_requested(const reader::Object& d) {
    auto value = d.get("Interpolate");
    // A missing or direct null entry requests nothing; a direct 0, being no boolean, requests
    // interpolation.
    if (!value || value->is_null()) return false;
    auto resolved = resolve_optional(document_, *value, depth_);
    if (!resolved) return std::unexpected(resolved.error());
    return !(*resolved && (*resolved)->is_boolean() && !(*resolved)->boolean_value());
  }

  Result<void> inspect_form(const reader::Object& d, std::optional<PdfObjectId> id) {
    auto subtype2 = d.get("Subtype2");
    // Only a direct /Subtype2 /PS name counts, and /PS counts only when it resolves to a stream,
    // so a /PS dictionary is not recorded.
    bool postscript = subtype2 && subtype2->is_name("PS");
    if (!postscript) {
      if (auto ps = d.get("PS")) {
        auto resolved = resolve_optional(document_, *ps, depth_);
        if (!resolved) return std::unexpected(resolved.error());
        postscript = *resolved && (*resolved)->is_stream();
      }
    }
    auto opi = has_non_null_entry(document_, depth_, d, "OPI");
    if (!opi) return std::unexpected(opi.error());
    if (*opi) summary_.form_opi.push_back({"Form dictionary contains /OPI", id});
    if (postscript) summary_.form_postscript.push_back({"Form dictionary contains /PS or /Subtype2 /PS", id});
    auto reference = has_non_null_entry(document_, depth_, d, "Ref");
    if (!reference) return std::unexpected(reference.error());
    if (*reference) summary_.form_reference.push_back({"Form dictionary contains /Ref", id});
    return {};
  }

  // Looks only at a direct name or a direct array of direct names; an indirect /Filter is not
  // followed, so such an image gets no JPEG 2000 check.
  static bool has_jpx_filter(const reader::Object& d) {
    auto filter = d.get("Filter");
    if (!filter) return false;
    if (filter->is_name("JPXDecode")) return true;
    if (!filter->is_array()) return false;
    const std::size_t size = filter->array_size();
    for (std::size_t i = 0; i < size; ++i) {
      if (filter->array_item(i).is_name("JPXDecode")) return true;
    }
    return false;
  }

  // The JPEG 2000 data: the stored bytes when JPXDecode is the only filter,
  // otherwise what the reader gives after undoing the filters it can (the
  // stored bytes when the chain holds one it cannot). Image data stays out
  // of the run's stream cache: it is read once and only its header is used.
  Result<std::vector<std::uint8_t>> jpx_stream_bytes(const reader::Object& stream) {
    const std::uint64_t limit = context_.limits.max_decoded_stream_size;
    auto filter = stream.get("Filter");
    // With JPXDecode as the only filter, the stored bytes are the JPEG 2000 data; their size is
    // checked against the decode limit after they are read.
    if (filter && filter->is_name("JPXDecode")) {
      std::vector<std::uint8_t> raw = stream.raw_data();
      if (raw.size() > limit) return std::unexpected(PdfError::content_decode_limit(limit));
      return raw;
    }
    auto decoded = stream.decode(limit);
    if (!decoded) {
      // Exceeding the limit and any other decode failure become different errors, and either one
      // ends the walk.
      if (decoded.error().limit_exceeded) return std::unexpected(PdfError::content_decode_limit(limit));
      return std::unexpected(PdfError::parse(ReaderError{decoded.error().message}));
    }
    return std::move(decoded->data);
  }

  // ISO 19005-2 6.2.8.3: one, three or four channels; exactly one colr box
  // with APPROX 1 when there are several; colour methods 1 to 3; no CIEJab;
  // one bit depth of 1 to 38 for every component.
  Result<void> inspect_jpeg2000(const reader::Object& stream, std::optional<PdfObjectId> id) {
    auto bytes = jpx_stream_bytes(stream);
    if (!bytes) return std::unexpected(bytes.error());
    // Each check below adds at most one failure per image to the list at its Jpeg2000Finding
    // index; a fact the header did not give, such as an absent channel count, adds nothing.
    const jpeg2000::HeaderFacts facts = jpeg2000::read_header_facts(*bytes);
    auto& found = summary_.jpeg2000_failures;
    auto at = [&](Jpeg2000Finding finding) -> std::vector<RuleFailure>& {
      return found[static_cast<std::size_t>(finding)];
    };
    if (facts.channels && *facts.channels != 1 && *facts.channels != 3 && *facts.channels != 4) {
      at(Jpeg2000Finding::Channels).push_back(jpx_failure(id, format("has {} colour channels", *facts.channels)));
    }
    // Several colour specifications need exactly one with APPROX 1; a single one is not checked
    // here.
    if (facts.methods.size() > 1 && facts.approx_one != 1) {
      at(Jpeg2000Finding::ColorSpecs)
          .push_back(jpx_failure(id, "has an invalid number of APPROX=1 colour specifications"));
    }
    if (std::any_of(facts.methods.begin(), facts.methods.end(), [](std::uint8_t m) { return m < 1 || m > 3; })) {
      at(Jpeg2000Finding::ColorMethod).push_back(jpx_failure(id, "has an invalid JPEG2000 colour method"));
    }
    if (facts.enum_cs == 19u) {
      at(Jpeg2000Finding::ColorSpace).push_back(jpx_failure(id, "uses enumerated colour space 19 (CIEJab)"));
    }
    // Example: depths 8, 8, 16 fail because 16 differs from the first; a depth of 0 or 39 fails on
    // range.
    if (!facts.depths.empty()) {
      const unsigned first = facts.depths.front();
      const bool bad = std::any_of(facts.depths.begin(), facts.depths.end(),
                                   [&](unsigned depth) { return depth < 1 || depth > 38 || depth != first; });
      if (bad) at(Jpeg2000Finding::BitDepth).push_back(jpx_failure(id, "has an invalid or inconsistent bit depth"));
    }
    return {};
  }

  // Fields set once in the constructor: the context, its document, and the reference-depth limit
  // passed to each resolution.
  const InspectionContext& context_;
  const reader::Document* document_;
  std::uint64_t depth_;
  XObjectSummary summary_;
};

}  // namespace

Result<XObjectSummary> inspect(const InspectionContext& context, const ContentExecutionSummary& content,
                               InspectionNeed need) {
  // An empty summary when the inspection is not needed or the content reached no XObject.
  if (!should_run(need) || content.xobjects.empty()) return XObjectSummary{};
  Inspector inspector(context);
  // The map is in key order; only what the content reached is examined.
  for (const auto& [key, use] : content.xobjects) {
    if (auto done = inspector.inspect_use(key, use); !done) return std::unexpected(done.error());
  }
  return inspector.take();
}


void validate_xobjects(ValidationProfile profile, const XObjectSummary& summary, ValidationFailures& failures) {
  // Non-PDF/A profiles get no XObject failures.
  if (!profile.is_pdfa()) return;
  const bool pdfa_1 = profile.is_pdfa_1();
  // PDF/A-1 reports form OPI and form PostScript under separate rules; later parts report both
  // under the PostScript rule.
  if (pdfa_1) {
    aggregate_failures(summary.form_opi, "PDFA1B-XOBJECT-OPI-001", failures);
    aggregate_failures(summary.form_postscript, "PDFA1B-FORM-POSTSCRIPT-001", failures);
  } else {
    // PDF/A-2 and PDF/A-3 treat OPI in a form like PostScript.
    aggregate_failures(concatenated(summary.form_opi, summary.form_postscript), "PDFA1B-FORM-POSTSCRIPT-001",
                       failures);
  }
  aggregate_failures_with_location(summary.image_alternates, "PDFA1B-IMAGE-ALTERNATES-001", std::nullopt, failures);
  aggregate_failures_with_location(summary.image_opi, "PDFA1B-XOBJECT-OPI-001", std::nullopt, failures);
  aggregate_failures_with_location(summary.image_interpolate, "PDFA1B-IMAGE-INTERPOLATE-001", std::nullopt, failures);
  // The depth list is chosen by profile and reported under one rule id.
  aggregate_failures_with_location(pdfa_1 ? summary.image_bits_per_component : summary.image_bits_per_component_pdfa2,
                                   "PDFA1B-IMAGE-BPC-001", std::nullopt, failures);
  aggregate_failures_with_location(summary.mask_bits_per_component, "PDFA1B-IMAGE-MASK-BPC-001", std::nullopt,
                                   failures);
  aggregate_failures_with_location(summary.form_reference, "PDFA1B-FORM-REFERENCE-001", std::nullopt, failures);
  aggregate_failures_with_location(summary.postscript_xobject, "PDFA1B-XOBJECT-POSTSCRIPT-001", std::nullopt,
                                   failures);
  // JPEG 2000 rules apply only to profiles after PDF/A-1.
  if (pdfa_1) return;
  // The order of these ids must follow the Jpeg2000Finding values, since the loop pairs lists and
  // ids by index.
  constexpr std::string_view jpeg2000_rules[] = {
      "PDFA1B-JPEG2000-CHANNELS-001", "PDFA1B-JPEG2000-COLOR-SPECS-001", "PDFA1B-JPEG2000-COLOR-METHOD-001",
      "PDFA1B-JPEG2000-COLOR-SPACE-001", "PDFA1B-JPEG2000-BIT-DEPTH-001"};
  for (std::size_t i = 0; i < summary.jpeg2000_failures.size(); ++i) {
    aggregate_failures(summary.jpeg2000_failures[i], jpeg2000_rules[i], failures);
  }
}

}  // namespace xobject

}  // namespace vellox
