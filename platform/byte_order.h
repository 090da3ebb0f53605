// Little-endian byte helpers with a cursor. Every file format, driver buffer
// and plug-in message is read and written through these, field by field.
// A reader never reads past its buffer: a short read sets ok() to false and
// yields zeros.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

namespace vx {

inline uint16_t read_u16le(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Each byte is widened before its shift, since p[3] << 24 on a promoted int could reach the sign
// bit. Bytes 78 56 34 12 give 0x12345678.
inline uint32_t read_u32le(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint64_t read_u64le(const uint8_t* p) {
  return static_cast<uint64_t>(read_u32le(p)) | (static_cast<uint64_t>(read_u32le(p + 4)) << 32);
}
inline void write_u16le(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
// Shifting the value instead of copying its memory gives the same bytes whatever the host's byte
// order: 0x12345678 is stored as 78 56 34 12.
inline void write_u32le(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void write_u64le(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Reads fields in order from a byte span.
class ByteReader {
 public:
  // Only the span is kept, so the bytes must outlive the reader.
  explicit ByteReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  bool ok() const { return ok_; }
  std::size_t pos() const { return pos_; }
  // Cannot wrap, because pos_ never goes beyond the size.
  std::size_t remaining() const { return bytes_.size() - pos_; }
  // Seeking to the exact end is allowed. After a failure a valid seek still moves pos_, but ok_
  // stays false, so reads go on yielding zeros.
  void seek(std::size_t pos) {
    if (pos > bytes_.size()) { ok_ = false; pos_ = bytes_.size(); } else { pos_ = pos; }
  }

  uint8_t u8() { const uint8_t* p = take(1); return p ? p[0] : 0; }
  uint16_t u16() { const uint8_t* p = take(2); return p ? read_u16le(p) : 0; }
  uint32_t u32() { const uint8_t* p = take(4); return p ? read_u32le(p) : 0; }
  uint64_t u64() { const uint8_t* p = take(8); return p ? read_u64le(p) : 0; }
  int32_t i32() { return static_cast<int32_t>(u32()); }
  int64_t i64() { return static_cast<int64_t>(u64()); }
  // Copies n bytes (zeros when short).
  void bytes(void* dst, std::size_t n) {
    const uint8_t* p = take(n);
    if (p) std::memcpy(dst, p, n); else std::memset(dst, 0, n);
  }
  void skip(std::size_t n) { take(n); }
  template <typename T, std::size_t N>
  void array(T (&dst)[N]) { for (auto& v : dst) v = next<T>(); }

 private:
  // Picks the field width from the size of T; the cast then restores the sign, so FF FF read into
  // an int16_t gives -1.
  template <typename T> T next() {
    if constexpr (sizeof(T) == 1) return static_cast<T>(u8());
    else if constexpr (sizeof(T) == 2) return static_cast<T>(u16());
    else if constexpr (sizeof(T) == 4) return static_cast<T>(u32());
    else return static_cast<T>(u64());
  }
  // Every read and skip goes through here. Failure is sticky: with 3 bytes left, take(4) moves to
  // the end and each later take returns null, so a caller can read a whole record and test ok()
  // once afterwards.
  const uint8_t* take(std::size_t n) {
    // Comparing n with the bytes left, rather than pos_ + n with the size, keeps a huge n from
    // wrapping round.
    if (!ok_ || n > bytes_.size() - pos_) { ok_ = false; pos_ = bytes_.size(); return nullptr; }
    const uint8_t* p = bytes_.data() + pos_;
    pos_ += n;
    return p;
  }
  std::span<const uint8_t> bytes_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

// Appends fields in order to a growing byte vector.
class ByteWriter {
 public:
  ByteWriter() = default;
  // Sets aside capacity only; size() still starts at 0.
  explicit ByteWriter(std::size_t reserve) { out_.reserve(reserve); }

  void u8(uint8_t v) { out_.push_back(v); }
  void u16(uint16_t v) { uint8_t b[2]; write_u16le(b, v); out_.insert(out_.end(), b, b + 2); }
  void u32(uint32_t v) { uint8_t b[4]; write_u32le(b, v); out_.insert(out_.end(), b, b + 4); }
  void u64(uint64_t v) { uint8_t b[8]; write_u64le(b, v); out_.insert(out_.end(), b, b + 8); }
  void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
  void i64(int64_t v) { u64(static_cast<uint64_t>(v)); }
  void bytes(const void* src, std::size_t n) {
    const auto* p = static_cast<const uint8_t*>(src);
    out_.insert(out_.end(), p, p + n);
  }
  void zeros(std::size_t n) { out_.insert(out_.end(), n, 0); }
  // Writes the elements with no count in front, so the reading side must know N, as
  // ByteReader::array does from its destination.
  template <typename T, std::size_t N>
  void array(const T (&src)[N]) {
    for (const auto& v : src) {
      if constexpr (sizeof(T) == 1) u8(static_cast<uint8_t>(v));
      else if constexpr (sizeof(T) == 2) u16(static_cast<uint16_t>(v));
      else if constexpr (sizeof(T) == 4) u32(static_cast<uint32_t>(v));
      else u64(static_cast<uint64_t>(v));
    }
  }

  std::size_t size() const { return out_.size(); }
  const std::vector<uint8_t>& data() const { return out_; }
  // Moves the bytes out and leaves the writer empty; a reference obtained from data() then sees
  // the empty vector.
  std::vector<uint8_t> take() { return std::move(out_); }

 private:
  std::vector<uint8_t> out_;
};

// Copies a zero-terminated text out of a fixed character array without ever
// reading past it.
inline std::string_view BoundedText(const char* chars, std::size_t capacity) {
  // The result is a view into chars, valid only while that array lives. Without a zero the whole
  // array is the text: "abc" in 3 chars has length 3.
  const void* nul = std::memchr(chars, 0, capacity);
  return {chars, nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - chars) : capacity};
}

}  // namespace vx
