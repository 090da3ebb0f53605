/*
 * Keeps a tree of keys with typed values in memory and stores it as INI-style text. Loading parses
 * the file into a flat list of sections, each named by its full backslash path; lookups and edits
 * search that list ignoring ASCII case, and saving writes it back through the atomic file writer.
 * Parent keys need no section, as they are derived from the names of deeper ones. Values that
 * cannot be understood survive a load and save as raw text.
 */
#include "platform/registry_file.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "platform/file_io.h"
#include "platform/folders.h"

namespace vx {

namespace {

// Independent of the locale; bytes outside A to Z, UTF-8 sequences included, pass unchanged.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool LessIgnoringCase(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return Lower(x) < Lower(y); });
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool ParseDword(std::string_view s, uint32_t& out) {
  // "0x" and one to eight digits, so the number fits 32 bits: "0x1F" gives 31.
  if (s.size() < 3 || s.size() > 10 || s[0] != '0' || Lower(s[1]) != 'x') return false;
  uint32_t v = 0;
  const char* end = s.data() + s.size();
  // from_chars accepts no "0x" prefix, hence the 2. It stops at the first character that is no hex
  // digit, so comparing stop with end refuses "0x12G".
  const auto [stop, ec] = std::from_chars(s.data() + 2, end, v, 16);
  if (ec != std::errc() || stop != end) return false;
  out = v;
  return true;
}

RegValue ParseValue(std::string_view name, std::string_view rest) {
  RegValue v;
  v.name = std::string(name);
  // Stored before the type is known: when neither form below fits, the type keeps its default and
  // this text is what gets written back.
  v.raw = std::string(rest);
  if (rest.size() >= 3 && NamesEqual(rest.substr(0, 3), "sz:")) {
    // A text the writer refuses (a CR or a NUL in it) is refused here too;
    // it stays as it was found.
    const std::string_view text = rest.substr(3);
    // The length is given because a NUL would otherwise end the search set early.
    if (text.find_first_of(std::string_view("\r\0", 2)) == std::string_view::npos) {
      v.type = RegType::String;
      v.text = std::string(text);
    }
  } else if (rest.size() >= 6 && NamesEqual(rest.substr(0, 6), "dword:")) {
    if (ParseDword(Trim(rest.substr(6)), v.dword)) v.type = RegType::Dword;
  }
  return v;
}

// For key "A\B" the section "a\b\C\D" gives the child "C", while "A\BCD" is no subkey because a
// backslash must follow the key. The child is a view into section and lives no longer than it.
bool IsSubkeyOf(std::string_view section, std::string_view key, std::string_view& child) {
  if (section.size() <= key.size() + 1 || !NamesEqual(section.substr(0, key.size()), key) ||
      section[key.size()] != '\\') {
    return false;
  }
  std::string_view rest = section.substr(key.size() + 1);
  child = rest.substr(0, rest.find('\\'));
  return !child.empty();
}

}  // namespace

bool NamesEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

std::string RegistryFilePath() { return XdgBaseFolder("XDG_CONFIG_HOME", ".config") + "/velmorantix/registry.ini"; }

RegistryFile::LoadStatus RegistryFile::Load(const std::string& path) {
  // Emptied first, so a failed load leaves no values of an earlier file behind.
  sections_.clear();
  skipped_ = 0;
  FileBytes file = ReadFileBytes(path, kMaxFileBytes);
  if (file.status == ReadStatus::Missing) return LoadStatus::Missing;
  if (file.status != ReadStatus::Ok) return LoadStatus::Error;
  // The read stops one byte past the limit, so a larger size means the file is too long, and
  // nothing of it is parsed.
  if (file.bytes.size() > kMaxFileBytes) return LoadStatus::TooLarge;
  Parse(std::string_view(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size()));
  return LoadStatus::Ok;
}

void RegistryFile::Parse(std::string_view text) {
  Section* current = nullptr;
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string_view trimmed = Trim(line);
    if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '#') continue;
    if (trimmed.front() == '[') {
      if (trimmed.back() != ']' || trimmed.size() < 3 || trimmed.find('\0') != std::string_view::npos) {
        ++skipped_;
        // Values below a bad header are skipped too; otherwise they would land in the section
        // before it.
        current = nullptr;
        continue;
      }
      // A header that repeats a key continues the section already there.
      current = &Touch(trimmed.substr(1, trimmed.size() - 2));
      continue;
    }
    // The first "=" splits the line, so a value may contain "=" but a name cannot.
    const std::size_t eq = line.find('=');
    if (!current || eq == std::string_view::npos || Trim(line.substr(0, eq)).empty()) {
      ++skipped_;
      continue;
    }
    const std::string_view name = Trim(line.substr(0, eq));
    RegValue v = ParseValue(name, line.substr(eq + 1));
    auto it = std::find_if(current->values.begin(), current->values.end(),
                           [&](const RegValue& x) { return NamesEqual(x.name, name); });
    // A repeated name takes the later value but keeps its first position.
    if (it != current->values.end()) *it = std::move(v);
    else current->values.push_back(std::move(v));
  }
}

std::string RegistryFile::Serialize() const {
  std::vector<const Section*> order;
  for (const auto& s : sections_) order.push_back(&s);
  // Only pointers are sorted, so the stored order stays as it is. Sections come out by name,
  // values in the order they were added.
  std::stable_sort(order.begin(), order.end(),
                   [](const Section* a, const Section* b) { return LessIgnoringCase(a->name, b->name); });
  std::string out;
  for (const Section* s : order) {
    out += "[" + s->name + "]\n";
    for (const auto& v : s->values) {
      out += v.name + "=";
      if (v.type == RegType::String) {
        out += "sz:" + v.text;
      } else if (v.type == RegType::Dword) {
        char buf[16];
        // Always eight digits: 31 becomes 0x0000001F, ten characters, which is the longest form
        // ParseDword takes.
        std::snprintf(buf, sizeof buf, "0x%08X", v.dword);
        out += std::string("dword:") + buf;
      } else {
        out += v.raw;  // kept as it was found
        // The reader takes one CR before the LF as part of the line end: a
        // raw text that ends with a CR keeps it behind one more.
        if (!v.raw.empty() && v.raw.back() == '\r') out += '\r';
      }
      out += "\n";
    }
    out += "\n";
  }
  return out;
}

bool RegistryFile::Save(const std::string& path) const {
  const std::size_t slash = path.rfind('/');
  // A bare name or a file directly under "/" has no folder to create.
  if (slash != std::string::npos && slash > 0 && !EnsureFolder(path.substr(0, slash))) return false;
  const std::string text = Serialize();
  return WriteFileAtomically(
      path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

RegistryFile::Section* RegistryFile::FindSection(std::string_view key) {
  for (auto& s : sections_) {
    if (NamesEqual(s.name, key)) return &s;
  }
  return nullptr;
}

const RegistryFile::Section* RegistryFile::FindSection(std::string_view key) const {
  return const_cast<RegistryFile*>(this)->FindSection(key);
}

// Adding or erasing sections may move them, so do not keep the returned reference across a call
// that can do either.
RegistryFile::Section& RegistryFile::Touch(std::string_view key) {
  if (Section* s = FindSection(key)) return *s;
  sections_.push_back(Section{std::string(key), {}});
  return sections_.back();
}

RegValue& RegistryFile::TouchValue(std::string_view key, std::string_view name) {
  Section& s = Touch(key);
  for (auto& v : s.values) {
    if (NamesEqual(v.name, name)) return v;
  }
  // The new value has a name but no content yet; the setters fill in its type and data.
  RegValue v;
  v.name = std::string(name);
  s.values.push_back(std::move(v));
  return s.values.back();
}

bool RegistryFile::KeyExists(std::string_view key) const {
  if (FindSection(key)) return true;
  std::string_view child;
  // With only "[A\B\C]" in the file, "A" and "A\B" exist as well.
  for (const auto& s : sections_) {
    if (IsSubkeyOf(s.name, key, child)) return true;
  }
  return false;
}

std::vector<std::string> RegistryFile::Subkeys(std::string_view key) const {
  std::vector<std::string> names;
  std::string_view child;
  for (const auto& s : sections_) {
    if (!IsSubkeyOf(s.name, key, child)) continue;
    // "[A\B]" and "[A\B\C]" both give "B" under "A"; it is listed once, in the spelling met first.
    const bool known = std::any_of(names.begin(), names.end(),
                                   [&](const std::string& n) { return NamesEqual(n, child); });
    if (!known) names.emplace_back(child);
  }
  std::sort(names.begin(), names.end(), LessIgnoringCase);
  return names;
}

const RegValue* RegistryFile::Find(std::string_view key, std::string_view name) const {
  const Section* s = FindSection(key);
  if (!s) return nullptr;
  for (const auto& v : s->values) {
    if (NamesEqual(v.name, name)) return &v;
  }
  return nullptr;
}

bool RegistryFile::SetString(std::string_view key, std::string_view name, std::string_view text) {
  // A line feed would split the entry in the file, and the reader refuses a CR or NUL as text.
  // Testing before TouchValue means a refused call creates neither key nor value.
  if (text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) return false;
  RegValue& v = TouchValue(key, name);
  v.type = RegType::String;
  v.text = std::string(text);
  v.raw = "sz:" + v.text;
  return true;
}

void RegistryFile::SetDword(std::string_view key, std::string_view name, uint32_t value) {
  RegValue& v = TouchValue(key, name);
  v.type = RegType::Dword;
  v.dword = value;
  v.text.clear();
}

bool RegistryFile::DeleteKey(std::string_view key) {
  const std::size_t before = sections_.size();
  std::string_view child;
  // The whole subtree goes: deleting "A" also removes "A\B" but leaves "AB".
  std::erase_if(sections_, [&](const Section& s) { return NamesEqual(s.name, key) || IsSubkeyOf(s.name, key, child); });
  return sections_.size() != before;
}

}  // namespace vx
