// Throughput of the byte-level scanner on a large generated PDF, and its
// cost next to a full structural check by the qpdf command-line tool.
//
//   raw_scan_bench [megabytes] [runs]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "vellox_validation/syntax/syntax.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// An xorshift64 generator with a fixed nonzero seed, so every run generates the same file. A
// nonzero state can't reach zero under these shifts.
struct Generator {
  std::uint64_t state = 0x9E3779B97F4A7C15ULL;
  std::uint64_t next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
};

class PdfWriter {
 public:
  std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
  std::vector<std::size_t> offsets{0};  // index = object number

  // Writing a number again replaces its offset. This lets the incremental updates point the xref
  // at the newest copy.
  void object(std::size_t number, const std::string& body) {
    if (offsets.size() <= number) offsets.resize(number + 1, 0);
    offsets[number] = out.size();
    out += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
  }
  void stream(std::size_t number, const std::string& dictionary, const std::string& data) {
    object(number, "<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
                       "\nendstream");
  }
  // A cross-reference section for `numbers`, in subsections of consecutive
  // numbers, and the trailer.
  void section(const std::vector<std::size_t>& numbers, std::size_t size, std::optional<std::size_t> previous) {
    // The offset of the "xref" keyword is what startxref and a later /Prev give.
    std::size_t xref = out.size();
    out += "xref\n";
    for (std::size_t i = 0; i < numbers.size();) {
      std::size_t j = i;
      while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1) ++j;
      out += std::to_string(numbers[i]) + " " + std::to_string(j - i + 1) + "\n";
      for (std::size_t k = i; k <= j; ++k) {
        char entry[24];
        if (numbers[k] == 0) {
          std::snprintf(entry, sizeof entry, "0000000000 65535 f \n");
        } else {
          // Each entry is 20 bytes, which fits the 24-byte buffer.
          std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offsets[numbers[k]]);
        }
        out += entry;
      }
      i = j + 1;
    }
    // `size` is the trailer's /Size. `previous` links an update's section to the one before it.
    out += "trailer\n<< /Size " + std::to_string(size) + " /Root 1 0 R /ID [<0123456789ABCDEF0123456789ABCDEF> "
           "<0123456789ABCDEF0123456789ABCDEF>]";
    if (previous) out += " /Prev " + std::to_string(*previous);
    out += " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    // Saved for the next update's /Prev.
    last_xref = xref;
  }
  std::size_t last_xref = 0;
};

// Each call of next() fills eight bytes, low byte first. For a size that isn't a multiple of 8,
// the last word is cut short.
std::string random_bytes(Generator& g, std::size_t size) {
  std::string data(size, '\0');
  for (std::size_t i = 0; i < size; i += 8) {
    std::uint64_t v = g.next();
    for (std::size_t k = 0; k < 8 && i + k < size; ++k) data[i + k] = static_cast<char>(v >> (8 * k));
  }
  return data;
}

// Pages with small content streams, font-like dictionaries with arrays and
// strings, and binary image-like streams; then incremental updates that
// rewrite some objects, each with its own cross-reference section.
std::string generate(std::size_t megabytes) {
  Generator g;
  PdfWriter w;
  // Megabytes are binary, so 48 gives 50,331,648 bytes.
  const std::size_t target = megabytes << 20;
  const std::size_t pages = 2000;
  std::size_t next = 3;
  std::string kids;
  std::vector<std::size_t> page_numbers;
  // Pages take 3, 5, …, 3999 and their content streams the number after each. With 2000 pages,
  // `next` ends at 4001.
  for (std::size_t p = 0; p < pages; ++p) {
    page_numbers.push_back(next);
    kids += std::to_string(next) + " 0 R ";
    next += 2;
  }
  w.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  w.object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
  for (std::size_t page : page_numbers) {
    w.object(page, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " + std::to_string(page + 1) +
                       " 0 R /Resources << >> >>");
    w.stream(page + 1, "", "BT /F1 12 Tf 72 720 Td (Page " + std::to_string(page) + ") Tj ET\n0 0 1 rg 10 10 50 50 re f");
  }
  // Objects are added until the target is reached, so the file overshoots by up to one object, the
  // xref sections and the updates.
  while (w.out.size() < target) {
    // One in four objects is an image of 2048 to 14335 random bytes. The rest are font-like
    // dictionaries with 64 widths.
    std::size_t kind = g.next() % 4;
    if (kind == 0) {
      std::size_t size = 2048 + g.next() % 12288;
      w.stream(next++, "/Type /XObject /Subtype /Image /Width 16 /Height 16 /BitsPerComponent 8 /ColorSpace /DeviceRGB",
               random_bytes(g, size));
    } else {
      std::string widths;
      for (int i = 0; i < 64; ++i) widths += std::to_string(200 + g.next() % 800) + " ";
      std::size_t number = next++;
      w.object(number, "<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+Generated" + std::to_string(number) +
                           " /FirstChar 32 /LastChar 95 /Widths [" + widths + "] /Name (generated font " +
                           std::to_string(number) + ") /Flags 32 /ItalicAngle -12.5 /Hex <48656C6C6F> >>");
    }
  }
  // Numbers 0…next − 1 are consecutive, so the first section has one subsection.
  std::vector<std::size_t> all(next);
  for (std::size_t i = 0; i < next; ++i) all[i] = i;
  w.section(all, next, std::nullopt);
  for (int revision = 0; revision < 3; ++revision) {
    // `changed` starts with 0 so each update section carries the free-list head. Repeats are
    // skipped, leaving at most 200 pages per update.
    std::vector<std::size_t> changed{0};
    for (int i = 0; i < 200; ++i) {
      std::size_t number = page_numbers[g.next() % pages];
      if (std::find(changed.begin(), changed.end(), number) != changed.end()) continue;
      changed.push_back(number);
    }
    std::sort(changed.begin(), changed.end());
    for (std::size_t number : changed) {
      // Number 0 gets an xref entry but no object.
      if (number == 0) continue;
      w.object(number, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents " +
                           std::to_string(number + 1) + " 0 R /Resources << >> /Rotate 90 >>");
    }
    // Each of the three updates adds a section whose /Prev is the one before it, so the file ends
    // with four sections.
    w.section(changed, next, w.last_xref);
  }
  return w.out;
}

template <class F>
double best_seconds(int runs, F&& f) {
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    auto start = Clock::now();
    f();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  // Defaults are 48 MB and 5 runs.
  std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 48;
  int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  std::string text = generate(megabytes);
  std::vector<std::uint8_t> bytes(text.begin(), text.end());
  std::span<const std::uint8_t> input(bytes);
  const double mb = static_cast<double>(bytes.size()) / (1 << 20);

  vellox::SafetyLimits limits;
  std::size_t objects = 0, streams = 0, revisions = 0;
  // A scan failure ends the program, since later figures would be meaningless.
  double scan = best_seconds(runs, [&] {
    auto index = vellox::syntax::scan_raw_index(input, limits);
    if (!index) {
      std::fprintf(stderr, "scan failed: %s\n", index.error().to_string().c_str());
      std::exit(1);
    }
    objects = index->object_header_count;
    streams = index->streams.locations.size();
    revisions = index->revisions.size();
  });
  std::size_t repaired_size = 0;
  // Times repair_for_reader on the same input and keeps the size of its output.
  double repair = best_seconds(runs, [&] { repaired_size = vellox::syntax::repair_for_reader(input).size(); });

  std::printf("input: %.1f MB, %zu objects, %zu streams, %zu revisions\n", mb, objects, streams, revisions);
  std::printf("scan_raw_index:    %8.2f ms  %8.1f MB/s (best of %d)\n", scan * 1e3, mb / scan, runs);
  std::printf("repair_for_reader: %8.2f ms  %8.1f MB/s (%zu bytes out)\n", repair * 1e3, mb / repair, repaired_size);

  // qpdf reads from a file, so the PDF is written to the temp directory and removed afterwards.
  auto path = std::filesystem::temp_directory_path() / "vellox_raw_scan_bench.pdf";
  {
    std::ofstream file(path, std::ios::binary);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  // Runs qpdf through the shell with the path in single quotes and its output discarded. This
  // needs qpdf on PATH.
  std::string command = "qpdf --check '" + path.string() + "' > /dev/null 2>&1";
  int status = 0;
  // qpdf runs half as many times as the scan, but at least once.
  double check = best_seconds(std::max(1, runs / 2), [&] { status = std::system(command.c_str()); });
  std::filesystem::remove(path);
  // A nonzero status is printed, but the time is still reported.
  if (status != 0) std::printf("qpdf --check exited with status %d\n", status);
  std::printf("qpdf --check:      %8.2f ms\n", check * 1e3);
  // Below 1 means the scan is faster than qpdf's check.
  std::printf("ratio scan / qpdf --check: %.4f\n", scan / check);
  return 0;
}
