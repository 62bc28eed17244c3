// Turns the interface build's output folder into the embedded file table:
// one blob of raw Brotli streams, kept in the executable's read-only data
// by `.incbin`, and a C++ source that maps each path to its stream and its
// decoded size and lists the hash sources of the scripts.
//
// usage: morvane-asset-table INPUT_FOLDER OUTPUT_BLOB OUTPUT_SOURCE
//
// It fails, and with it the build, when "/index.html" is missing or holds
// an inline script, or when a stream does not decode back to its file.
#include <brotli/encode.h>
#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <regex>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "config/brotli_stream.h"

namespace fs = std::filesystem;

namespace {

struct File {
  std::string path;  // "/" + the path inside the input folder
  std::string bytes;
  std::string stream;
};

[[noreturn]] void fail(const std::string& message) {
  std::cerr << "morvane-asset-table: " << message << std::endl;
  std::exit(1);
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) fail("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out.flush()) fail("cannot write " + path.string());
}

std::vector<File> collect(const fs::path& root) {
  std::vector<File> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    files.push_back({"/" + fs::relative(entry.path(), root).generic_string(), read_file(entry.path()), {}});
  }
  std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.path < b.path; });
  return files;
}

std::string compress(const std::string& bytes) {
  std::size_t size = BrotliEncoderMaxCompressedSize(bytes.size());
  std::string stream(size, '\0');
  const bool done = BrotliEncoderCompress(
      BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
      reinterpret_cast<const std::uint8_t*>(bytes.data()), &size,
      reinterpret_cast<std::uint8_t*>(stream.data()));
  if (!done) return {};
  stream.resize(size);
  return stream;
}

// Compression at the highest quality is slow: the files share the cores.
void compress_all(std::vector<File>& files) {
  std::atomic<std::size_t> next = 0;
  std::vector<std::thread> workers;
  for (unsigned i = 0; i < std::max(1u, std::thread::hardware_concurrency()); ++i) {
    workers.emplace_back([&] {
      for (std::size_t at; (at = next++) < files.size();) files[at].stream = compress(files[at].bytes);
    });
  }
  for (std::thread& worker : workers) worker.join();
  for (const File& file : files) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(file.stream.data());
    const auto decoded = morvane::config::decode_brotli({data, file.stream.size()}, file.bytes.size());
    if (file.stream.empty() || !decoded || *decoded != file.bytes) {
      fail(file.path + " does not round-trip through Brotli");
    }
  }
}

// A script element without a "src" attribute, which the policy would block.
bool has_inline_script(std::string html) {
  std::transform(html.begin(), html.end(), html.begin(), [](unsigned char c) { return std::tolower(c); });
  static const std::regex tag(R"(<script(\s[^>]*)?>)");
  static const std::regex src(R"(\ssrc\s*=)");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), tag); it != std::sregex_iterator(); ++it) {
    if (!std::regex_search((*it)[1].str(), src)) return true;
  }
  return false;
}

std::string script_hash_source(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  unsigned char base64[4 * ((EVP_MAX_MD_SIZE + 2) / 3) + 1];
  const int written = EVP_EncodeBlock(base64, digest, static_cast<int>(length));
  return "'sha256-" + std::string(reinterpret_cast<char*>(base64), written) + "'";
}

std::string lower_file_name(const std::string& path) {
  std::string name = path.substr(path.rfind('/') + 1);
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  return name;
}

// Ordered by file name without regard to letter case.
std::vector<std::string> script_hash_sources(const std::vector<File>& files) {
  std::vector<const File*> scripts;
  for (const File& file : files) {
    if (file.path.ends_with(".js")) scripts.push_back(&file);
  }
  std::stable_sort(scripts.begin(), scripts.end(), [](const File* a, const File* b) {
    return lower_file_name(a->path) < lower_file_name(b->path);
  });
  std::vector<std::string> sources;
  for (const File* script : scripts) sources.push_back(script_hash_source(script->bytes));
  return sources;
}

std::string cpp_literal(const std::string& text) {
  std::ostringstream out;
  out << '"';
  for (unsigned char c : text) {
    if (std::isalnum(c) || std::string_view("/._-'+= ").find(static_cast<char>(c)) != std::string_view::npos) {
      out << static_cast<char>(c);
    } else {
      out << '\\' << static_cast<char>('0' + (c >> 6)) << static_cast<char>('0' + ((c >> 3) & 7))
          << static_cast<char>('0' + (c & 7));
    }
  }
  out << '"';
  return out.str();
}

std::string table_source(const std::vector<File>& files, const std::vector<std::string>& hashes,
                         const fs::path& blob) {
  const std::string blob_path = fs::absolute(blob).string();
  if (blob_path.find_first_of("\"\\\n") != std::string::npos) fail("unusable blob path " + blob_path);
  std::ostringstream out;
  out << "// Generated by morvane-asset-table; do not edit.\n"
      << "#include <array>\n\n#include \"config/interface_files.h\"\n\n"
      << "__asm__(\".pushsection .rodata\\n\"\n"
      << "        \".balign 16\\n\"\n"
      << "        \"morvane_embedded_streams:\\n\"\n"
      << "        \".incbin \\\"" << blob_path << "\\\"\\n\"\n"
      << "        \".popsection\\n\");\n\n"
      << "extern \"C\" const std::uint8_t morvane_embedded_streams[];\n\n"
      << "namespace morvane::config {\n\nnamespace {\n\n"
      << "const std::array<EmbeddedFile, " << files.size() << "> kFiles = {{\n";
  std::size_t offset = 0;
  for (const File& file : files) {
    out << "    {" << cpp_literal(file.path) << ", {morvane_embedded_streams + " << offset << ", "
        << file.stream.size() << "}, " << file.bytes.size() << "},\n";
    offset += file.stream.size();
  }
  out << "}};\n\nconstexpr std::array<std::string_view, " << hashes.size() << "> kScriptHashes = {{\n";
  for (const std::string& hash : hashes) out << "    " << cpp_literal(hash) << ",\n";
  out << "}};\n\nconst std::array<PageHashes, 1> kPageHashes = {{{\"/index.html\", {}}}};\n\n"
      << "}  // namespace\n\n"
      << "EmbeddedFileTable embedded_interface_files() { return {kFiles, kScriptHashes, kPageHashes}; }\n\n"
      << "}  // namespace morvane::config\n";
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) fail("usage: morvane-asset-table INPUT_FOLDER OUTPUT_BLOB OUTPUT_SOURCE");
  const fs::path input = argv[1];
  if (!fs::is_directory(input)) fail(input.string() + " is not a folder");
  std::vector<File> files = collect(input);
  const auto page = std::find_if(files.begin(), files.end(), [](const File& f) { return f.path == "/index.html"; });
  if (page == files.end()) fail("/index.html is missing from " + input.string());
  if (has_inline_script(page->bytes)) fail("/index.html holds an inline script, which the policy blocks");
  compress_all(files);
  std::string blob;
  for (const File& file : files) blob += file.stream;
  write_file(argv[2], blob);
  write_file(argv[3], table_source(files, script_hash_sources(files), argv[2]));
  return 0;
}
