// Throughput of content execution (tokenizer plus executor) in MB/s of
// decoded content on one core, on generated page content of the usual mix:
// text with kerning arrays, paths, colours, marked content and a few forms.
// Also the tokenizer alone. With a PDF path, executes that file's content
// instead and prints its decoded size and time.
//
//   content_bench [megabytes | file.pdf] [runs] [page kilobytes]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "vellox_validation/content/content.hpp"
#include "vellox_validation/content/tokenizer.hpp"
#include "vellox_validation/model/model.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// Runs `f` the given number of times and returns the shortest wall time in seconds. With `runs` of
// zero or less, `f` never runs and the result is the 1e300 start value.
template <class F>
double best_seconds(int runs, F&& f) {
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    auto start = Clock::now();
    f();
    // Keeping the minimum rather than the mean keeps one slow run, such as the first one through
    // cold caches, out of the figure.
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

// One page's worth of typical content (about 6 KB).
std::string page_content(unsigned seed) {
  // The names /F1, /F2 and /Fm0 used here resolve through the resource dictionary that build_pdf
  // writes as object 3.
  std::string out = "/P <</MCID 0>> BDC\nq 0.1 0 0 RG 1 w 0 0 m 100 100 l S Q\nBT /F1 10 Tf 1 0 0 1 72 720 Tm\n";
  // Each of the 40 lines shows a TJ array with two kerning numbers, and `seed + line` makes the
  // text differ between pages.
  for (int line = 0; line < 40; ++line) {
    out += "0 -12 Td [(The quick brown fox ";
    out += std::to_string(seed + line);
    out += ") -250 (jumps over the lazy dog) 120 (, again and again.)] TJ\n";
    if (line % 8 == 0) out += "/F2 10 Tf 0.2 0.3 0.4 rg (Emphasis \\(nested\\) text) Tj /F1 10 Tf 0 g\n";
  }
  // Closes the text object and the marked content, paints an artifact rectangle and draws the form
  // /Fm0 under a translation.
  out += "ET EMC\n/Artifact BMC q 0.5 g 10 10 200 1 re f Q EMC\nq 1 0 0 1 50 50 cm /Fm0 Do Q\n";
  return out;
}

// `page_bytes`: about how much content each page gets (many pages of about
// 4 KB by default; larger pages take the per-page work out of the figure).
std::string build_pdf(std::size_t target_bytes, std::size_t& content_bytes, std::size_t page_bytes = 0) {
  // Builds the PDF in memory. `content_bytes` receives the total uncompressed content stream size,
  // which main reuses for the tokenizer-alone run.
  std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
  // The vector is indexed by object number, and entry 0 stands for the head of the free list.
  std::vector<std::size_t> offsets{0};
  // Records the object's offset before appending it and grows the table with zeros. Numbers never
  // written stay 0 and later become free entries.
  auto object = [&](std::size_t number, const std::string& body) {
    if (offsets.size() <= number) offsets.resize(number + 1, 0);
    offsets[number] = out.size();
    out += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
  };
  // /Length is the exact size of `data`, the bytes between "stream\n" and "\nendstream".
  auto stream = [&](std::size_t number, const std::string& dictionary, const std::string& data) {
    object(number, "<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
                       "\nendstream");
  };
  // Shared objects: resources 3, fonts 5 and 6, and form 7. Number 4 is never written, so its xref
  // entry is free.
  object(3, "<< /Font << /F1 5 0 R /F2 6 0 R >> /XObject << /Fm0 7 0 R >> >>");
  object(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  object(6, "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Bold >>");
  stream(7, "/Type /XObject /Subtype /Form /BBox [0 0 10 10]", "0 0 1 rg 0 0 10 10 re f");
  content_bytes = 0;
  std::string kids;
  std::size_t number = 8;
  // Pages take the numbers 8, 10, 12, … and their content streams 9, 11, 13, …. The loop stops
  // once `target_bytes` is reached; a target of 0 gives no pages.
  for (unsigned page = 0; content_bytes < target_bytes; ++page) {
    std::string content = page_content(page);
    while (content.size() < page_bytes) content += page_content(page + static_cast<unsigned>(content.size()));
    content_bytes += content.size();
    stream(number + 1, "", content);
    object(number, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources 3 0 R /Contents " +
                       std::to_string(number + 1) + " 0 R >>");
    kids += std::to_string(number) + " 0 R ";
    number += 2;
  }
  object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  // Each page uses two numbers, so three pages leave `number` at 14 and (14 − 8) / 2 = 3.
  object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string((number - 8) / 2) + " >>");
  std::size_t xref = out.size();
  // One subsection starting at 0 covers every number up to the highest one written. Entry 0 is
  // written literally, so the loop starts at 1.
  out += "xref\n0 " + std::to_string(offsets.size()) + "\n0000000000 65535 f \n";
  for (std::size_t i = 1; i < offsets.size(); ++i) {
    char entry[32];
    if (offsets[i] == 0) {
      std::snprintf(entry, sizeof entry, "0000000000 65535 f \n");
    } else {
      // A ten-digit zero-padded offset makes every entry 20 bytes, as the xref format requires.
      std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offsets[i]);
    }
    out += entry;
  }
  // startxref gives the offset saved just before the "xref" keyword.
  out += "trailer\n<< /Size " + std::to_string(offsets.size()) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vellox;
  // The first argument defaults to 32 MB of generated content. An argument ending in ".pdf" is
  // read as a file instead.
  std::string argument = argc > 1 ? argv[1] : "32";
  int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  std::vector<std::uint8_t> bytes;
  std::size_t generated_content = 0;
  if (argument.ends_with(".pdf")) {
    std::ifstream file(argument, std::ios::binary);
    // Reads the whole file. If it can't be opened, `bytes` stays empty and preparation reports the
    // error.
    bytes.assign(std::istreambuf_iterator<char>(file), {});
  } else {
    // Page size is given in decimal kilobytes, so "20" gives 20000 bytes. It is only used for
    // generated input.
    const std::size_t page_bytes = argc > 3 ? static_cast<std::size_t>(std::atof(argv[3]) * 1e3) : 0;
    std::string pdf =
        build_pdf(static_cast<std::size_t>(std::atof(argument.c_str()) * 1e6), generated_content, page_bytes);
    bytes.assign(pdf.begin(), pdf.end());
  }
  // Unlimited limits keep large inputs from being cut off by safety limits.
  SafetyLimits limits = SafetyLimits::unlimited();
  // Preparation happens once and outside the timing, so only the inspection below is measured.
  auto prepared = prepare_for_validation_with_font_summary(bytes, limits);
  if (!prepared) {
    std::printf("cannot load: %s\n", prepared.error().to_string().c_str());
    return 1;
  }
  std::uint64_t decoded = 0;
  std::size_t fonts = 0;
  // Each run builds a fresh RunState, so state from one run, such as decoded streams, doesn't
  // carry into the next.
  double execution = best_seconds(runs, [&] {
    RunState state{limits};
    InspectionContext context{*prepared, limits, ValidationProfile(ValidationProfile::PdfUa1), state};
    auto summary = content_support::inspect(context, {});
    if (!summary) std::printf("error: %s\n", summary.error().to_string().c_str());
    // The figures come from the last run and are zero if it failed.
    decoded = summary ? summary->decoded_content_bytes : 0;
    fonts = summary ? summary->fonts.size() : 0;
  });
  std::printf("pages: %zu, decoded content executed: %.1f MB, fonts used: %zu\n", prepared->pages->size(),
              static_cast<double>(decoded) / 1e6, fonts);
  // MB/s is decoded bytes / 1e6 / seconds. For example, 32 MB in 0.4 s gives 80 MB/s.
  std::printf("content execution (decode + tokenize + execute): %8.1f ms, %7.1f MB/s\n", execution * 1e3,
              static_cast<double>(decoded) / 1e6 / execution);

  // `generated_content` stays 0 for a file argument, so this part runs only for generated input.
  if (generated_content > 0) {
    // The tokenizer alone over the same amount of (uncompressed) content.
    std::string content;
    // Concatenates page_content pieces with seeds 0, 1, … until the text reaches the generated
    // content size, without any PDF around it.
    for (unsigned page = 0; content.size() < generated_content; ++page) content += page_content(page);
    std::size_t count = 0;
    double tokenize = best_seconds(runs, [&] {
      content_support::ContentTokenizer tokenizer(content);
      // `count` accumulates over every run, which is why the figure printed below divides it by
      // the number of runs.
      for (auto t = tokenizer.next(); t.kind != content_support::ContentTokenKind::End; t = tokenizer.next()) ++count;
    });
    // Dividing by std::max(runs, 1) gives tokens per run and avoids a division by zero when runs
    // is 0.
    std::printf("tokenizer alone:                                 %8.1f ms, %7.1f MB/s (%zu tokens)\n",
                tokenize * 1e3, static_cast<double>(content.size()) / 1e6 / tokenize, count / std::max(runs, 1));
  }
  return 0;
}
