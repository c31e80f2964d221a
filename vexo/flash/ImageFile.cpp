/*
 * Checks a HEX file and hashes it in a single pass, by putting a hashing stream buffer between the
 * file and the checker. The checker pulls text from that buffer, which feeds each block to the
 * hash before handing it on.
 */
#include "ImageFile.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <istream>
#include <streambuf>
#include <system_error>
#include <vector>

#include "flash/Sha256.h"

namespace Vexo {

namespace {

// Hands on what it reads from `source` and hashes it on the way, block by block.
class HashingReader : public std::streambuf {
 public:
  HashingReader(std::streambuf& source, Sha256& hash) : source_(source), hash_(hash), block_(std::size_t{64} * 1024) {}

 protected:
  // The whole block is hashed when fetched, however much of it the reader then takes.
  int_type underflow() override {
    const std::streamsize got = source_.sgetn(block_.data(), static_cast<std::streamsize>(block_.size()));
    if (got <= 0) return traits_type::eof();
    hash_.Add(block_.data(), static_cast<std::size_t>(got));
    setg(block_.data(), block_.data(), block_.data() + got);
    return traits_type::to_int_type(block_.front());
  }

 private:
  std::streambuf& source_;
  Sha256& hash_;
  std::vector<char> block_;
};

}  // namespace

std::optional<ImageFile> ReadImageFile(const std::string& path, std::string& why) {
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored)) {
    why = path + " is a directory";
    return std::nullopt;
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    // Saved at once, because building the message may change errno.
    const int error = errno;
    why = "cannot open " + path + ": " + std::generic_category().message(error);
    return std::nullopt;
  }
  Sha256 hash;
  HashingReader reader(*file.rdbuf(), hash);
  std::istream text(&reader);
  ImageFile image;
  image.check = VexoLib::CheckTiloHEXFile(text);
  // Must follow the check, whose reading is what fills the hash.
  image.sha256 = hash.HexDigest();
  return image;
}

}  // namespace Vexo
