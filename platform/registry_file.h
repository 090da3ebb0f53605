// The per-user "registry": one text file, $XDG_CONFIG_HOME/velmorantix/registry.ini
// (else ~/.config/velmorantix/registry.ini). Sections are named with the
// Windows key path, values are typed:
//
//   [HKCU\SOFTWARE\BROMAK AG\VELMORANTIX\PLUGIN\Sample]
//   FRIENDLYNAME=sz:Sample
//   RIGHTS=dword:0x00000005
//
// UTF-8; key and value names compare ignoring (ASCII) case; subkeys are
// enumerated in sorted order. A line may end with LF or CR LF. A text value
// holding a CR or a NUL (which SetString refuses) is read as Invalid and
// written back as it was found. Saving writes a temporary file and renames it
// over the old one. Which thread: one owner per object.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

enum class RegType { String, Dword, Invalid };

struct RegValue {
  std::string name;
  RegType type = RegType::Invalid;
  std::string text;       // String
  uint32_t dword = 0;     // Dword
  std::string raw;        // the stored text after "=" (kept for Invalid values)
};

// The file's default path for this user.
std::string RegistryFilePath();

// ASCII case-insensitive comparison of names.
bool NamesEqual(std::string_view a, std::string_view b);

class RegistryFile {
 public:
  // The largest file that is read.
  static constexpr std::size_t kMaxFileBytes = 1 << 20;

  enum class LoadStatus { Ok, Missing, Error, TooLarge };
  // Reads a file; lines that are neither sections, values, comments nor
  // empty are skipped and counted. A missing file gives an empty registry.
  LoadStatus Load(const std::string& path);
  void Parse(std::string_view text);
  std::size_t SkippedLines() const { return skipped_; }

  bool Save(const std::string& path) const;
  std::string Serialize() const;

  bool KeyExists(std::string_view key) const;
  // The names of the direct subkeys of key (also keys only implied by a
  // deeper section), sorted ignoring case.
  std::vector<std::string> Subkeys(std::string_view key) const;
  const RegValue* Find(std::string_view key, std::string_view name) const;

  // Text values hold no line breaks and no NUL: such text is refused.
  bool SetString(std::string_view key, std::string_view name, std::string_view text);
  void SetDword(std::string_view key, std::string_view name, uint32_t value);
  // Removes the key, its values and all its subkeys; false when it did not exist.
  bool DeleteKey(std::string_view key);

 private:
  struct Section {
    std::string name;
    std::vector<RegValue> values;
  };
  Section* FindSection(std::string_view key);
  const Section* FindSection(std::string_view key) const;
  Section& Touch(std::string_view key);
  RegValue& TouchValue(std::string_view key, std::string_view name);

  std::vector<Section> sections_;
  std::size_t skipped_ = 0;
};

}  // namespace vx
