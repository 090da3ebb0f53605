// Which group every field of the parameter block belongs to: one table, so a
// change is announced under the group whose windows show it. The one place
// of changes checks in debug builds that a commit touched only fields of the
// group it announces (a loaded file, All, may touch any).
//
// Any thread (pure functions over copies of the block).
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "core/parameters.h"
#include "settings/settings_changes.h"

namespace vx::ui {

struct SettingsField {
  const char* name;
  std::size_t offset;
  std::size_t size;
  SettingsGroup group;  // All: written only by a loaded file (reserved)
};

// Every field of the block, in the block's order.
std::span<const SettingsField> SettingsFields();

// The group a field belongs to, by its name; All for an unknown name.
SettingsGroup GroupOfField(const char* name);

// The fields that differ between two blocks, in the block's order.
std::vector<const SettingsField*> ChangedFields(const S_PARAMETERS& before, const S_PARAMETERS& after);

// The fields that differ and do not belong to the group (none for All).
std::vector<const SettingsField*> FieldsOutsideGroup(SettingsGroup group, const S_PARAMETERS& before,
                                                     const S_PARAMETERS& after);

}  // namespace vx::ui
