// The structure walk on generated tagged documents of growing size: a tree
// of sections holding paragraphs (direct dictionaries with marked-content
// identifiers), elements named through a deep role-map chain, and one large
// table. Prints the time of the document-feature inspection and of a whole
// PDF/UA-1 validation per element, and the ratio to `qpdf --check`. Times
// are CPU seconds (this process, and the qpdf child's user + system time),
// so that a busy machine does not distort the ratios.
//
//   structure_bench [elements ... | file.pdf ...]   (default: 10000 100000 1000000)
//
// A file argument is measured the same way; its "elements" column holds the
// number of (page, marked-content identifier) pairs the walk found with a
// language, the closest count the summary keeps.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <sys/resource.h>
#include <time.h>
#include <string>
#include <vector>

#include "vellox_validation/model/model.hpp"
#include "vellox_validation/structure/document_features.hpp"
#include "vellox_validation/validation/pipeline.hpp"

namespace {

struct Writer {
  std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
  std::vector<std::size_t> offsets;
  std::size_t reserve() {
    offsets.push_back(0);
    return offsets.size();
  }
  void object(std::size_t number, const std::string& body) {
    offsets[number - 1] = out.size();
    out += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
  }
  std::string finish() {
    std::size_t xref = out.size();
    out += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
      char line[24];
      std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
      out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) +
           " /Root 1 0 R /ID [<0123456789ABCDEF0123456789ABCDEF> <0123456789ABCDEF0123456789ABCDEF>] >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return std::move(out);
  }
};

std::string ref(std::size_t number) { return std::to_string(number) + " 0 R"; }

// About `elements` structure elements: sections of 20 paragraphs, a role
// map whose chain is a tenth as long as the tree, and a table of
// elements / 1000 rows by 100 columns (at most 1000 rows).
std::string generate(std::size_t elements) {
  Writer w;
  const std::size_t catalog = w.reserve(), pages = w.reserve(), page = w.reserve(), root = w.reserve();
  const std::size_t chain = std::max<std::size_t>(1, elements / 10);
  std::string role_map;
  for (std::size_t i = 0; i < chain; ++i) {
    role_map += "/Name" + std::to_string(i) + (i + 1 == chain ? " /P " : " /Name" + std::to_string(i + 1) + " ");
  }
  std::string sections;
  std::size_t made = 0;
  std::int64_t mcid = 0;
  while (made < elements) {
    const std::size_t section = w.reserve();
    std::string kids;
    for (int i = 0; i < 20; ++i, ++made) {
      kids += "<< /S /Name" + std::to_string(made % chain) + " /P " + ref(section) + " /K " + std::to_string(mcid++) +
              " >> ";
    }
    w.object(section, "<< /S /Sect /P " + ref(root) + " /Pg " + ref(page) + " /K [" + kids + "] >>");
    sections += ref(section) + " ";
    ++made;
  }
  const std::size_t rows = std::min<std::size_t>(1000, std::max<std::size_t>(1, elements / 1000));
  const std::size_t table = w.reserve();
  std::string row_refs;
  for (std::size_t r = 0; r < rows; ++r) {
    const std::size_t row = w.reserve();
    std::string cells;
    for (int c = 0; c < 100; ++c) {
      cells += r == 0 ? "<< /S /TH /P " + ref(row) + " /ID (h" + std::to_string(c) + ") >> "
                      : "<< /S /TD /P " + ref(row) + " /A << /O /Table /Headers [(h" + std::to_string(c) + ")] >> >> ";
    }
    w.object(row, "<< /S /TR /P " + ref(table) + " /K [" + cells + "] >>");
    row_refs += ref(row) + " ";
  }
  w.object(table, "<< /S /Table /P " + ref(root) + " /K [" + row_refs + "] >>");
  sections += ref(table);
  w.object(catalog, "<< /Type /Catalog /Pages " + ref(pages) + " /Lang (en) /MarkInfo << /Marked true >> /StructTreeRoot " +
                        ref(root) + " /ViewerPreferences << /DisplayDocTitle true >> >>");
  w.object(pages, "<< /Type /Pages /Kids [" + ref(page) + "] /Count 1 >>");
  w.object(page, "<< /Type /Page /Parent " + ref(pages) + " /MediaBox [0 0 612 792] >>");
  w.object(root, "<< /Type /StructTreeRoot /RoleMap << " + role_map + ">> /K [<< /S /Document /P " + ref(root) +
                     " /K [" + sections + "] >>] >>");
  return w.finish();
}

double cpu_now() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double children_cpu() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

template <class F>
double best_seconds(int runs, F&& f) {
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    const double start = cpu_now();
    f();
    best = std::min(best, cpu_now() - start);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> inputs(argv + 1, argv + argc);
  if (inputs.empty()) inputs = {"10000", "100000", "1000000"};
  vellox::SafetyLimits limits;
  // The largest tree has more elements than the default object count allows.
  limits.max_object_count = 10000000;
  std::printf("%10s %8s %8s %12s %10s %12s %10s %8s %8s\n", "elements", "MB", "walk s", "features s", "ns/elem",
              "validate s", "ns/elem", "qpdf s", "val/q");
  for (const auto& input : inputs) {
    const bool generated = input.find_first_not_of("0123456789") == std::string::npos;
    std::size_t elements = generated ? std::strtoul(input.c_str(), nullptr, 10) : 0;
    std::string text;
    if (generated) {
      text = generate(elements);
    } else {
      std::ifstream file(input, std::ios::binary);
      text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    const int runs = elements >= 1000000 ? 1 : 3;
    auto prepared = vellox::prepare_for_validation_with_font_summary(bytes, limits);
    if (!prepared) {
      std::fprintf(stderr, "prepare failed: %s\n", prepared.error().to_string().c_str());
      return 1;
    }
    auto demand = vellox::FeatureDemand::for_profile(vellox::ValidationProfile::PdfUa1);
    std::size_t findings = 0;
    double features = best_seconds(runs, [&] {
      vellox::RunState run{limits};
      vellox::InspectionContext context{*prepared, limits, vellox::ValidationProfile::PdfUa1, run};
      auto summary = vellox::document_features::inspect(context, demand);
      if (!summary) {
        std::fprintf(stderr, "inspect failed: %s\n", summary.error().to_string().c_str());
        std::exit(1);
      }
      findings = summary->structure_types.size();
      if (!generated) elements = std::max<std::size_t>(1, summary->tagged_text_language.size());
    });
    // The walk alone: role map, structure types and marked content, as the
    // level-A PDF/A profiles without element rules would ask.
    double walk_only = best_seconds(runs, [&] {
      vellox::RunState run{limits};
      vellox::InspectionContext context{*prepared, limits, vellox::ValidationProfile::PdfUa1, run};
      auto summary = vellox::document_features::inspect(context, vellox::FeatureDemand{vellox::FeatureDemand::structure_walk});
      if (!summary) std::exit(1);
    });
    vellox::ValidationOptions options;
    options.limits = limits;
    options.profile = vellox::ValidationProfile::PdfUa1;
    double validate = best_seconds(runs, [&] {
      auto report = vellox::validate_bytes_with_mode(bytes, vellox::ValidationProfile::PdfUa1, options,
                                                     vellox::ValidationMode::Exhaustive);
      if (!report) std::fprintf(stderr, "validation failed: %s\n", report.error().to_string().c_str());
    });
    auto path = generated ? std::filesystem::temp_directory_path() / "vellox_structure_bench.pdf"
                          : std::filesystem::path(input);
    if (generated) {
      std::ofstream file(path, std::ios::binary);
      file.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    std::string command = "qpdf --check '" + path.string() + "' > /dev/null 2>&1";
    const double children_before = children_cpu();
    (void)std::system(command.c_str());
    const double check = children_cpu() - children_before;
    if (generated) std::filesystem::remove(path);
    const double n = static_cast<double>(elements);
    std::printf("%10zu %8.1f %8.3f %12.3f %10.0f %12.3f %10.0f %8.3f %8.2f\n", elements, text.size() / 1e6, walk_only,
                features,
                features / n * 1e9, validate, validate / n * 1e9, check, validate / check);
    (void)findings;
  }
  return 0;
}
