// The one table of the main window's button ids and of the menu actions.
// Every file that registers, tests or handles an id names it from here; the
// numbers are part of the layout log (HOKI_LAYOUT_LOG) and the UI tests, so
// they never change. A registered region carries the plain number
// (Button::id); ranges are read through the helpers below. Pure: no state.
#pragma once

#include <cstdint>

namespace app {

// Button ids; 0 is no button. The ranged ids are a base plus an index.
enum class Id : std::int32_t {
    None = 0,
    Cancel = 1,           // busy card: cancel the running job
    ShowFolder = 2,       // done card: open the result's folder
    Back = 3,             // result and error cards: back to idle
    ExtractHere = 4,      // browse footer
    ExtractTo = 5,        // browse footer: asks for a folder
    Close = 6,            // side panel footer and overlays
    Pack = 7,             // stage footer (and Enter in the stage)
    Password = 8,         // the password field
    AskView = 9,          // archive question: look inside
    AskPack = 10,         // archive question: pack it
    Speaker = 11,         // menu bar: sound on/off
    Join = 12,            // browse footer: join a split set
    CopyMd5 = 13,         // hash line
    CopySha = 14,         // hash line
    ClearSelection = 15,  // the browse selection line's cross
    SaveAs = 16,          // stage footer
    Scrollbar = 17,       // listing scrollbar track (handled on mouse-down)
    AskExtract = 18,      // archive question: extract it next to itself
    MenuTitle = 40,       // + menu index, 40..49
    MenuItem = 60,        // + menu action, 61..79
    FormatChip = 100,     // + format, 100..107
    StrengthChip = 200,   // + strength, 200..202
    SplitChip = 300,      // + split step, 300..303
    Language = 1000,      // the system language; 1001 + i the i-th language
    Unstage = 150000,     // + staged item index: its ✕ takes it off the list
    Row = 200000,         // + browse entry index
};

// Menu actions (a menu item's id; its button is Id::MenuItem + action).
enum class Action : std::int32_t {
    None = 0,
    PackFiles = 1,
    OpenArchive = 2,
    CloseWindow = 3,
    Quit = 4,
    Sound = 5,
    OnTop = 6,
    Autostart = 7,
    Integrate = 8,  // file-manager menus
    About = 9,
    Licences = 10,
    Language = 11,
    Settings = 12,
    TrashSources = 13,
    SnapHelp = 14,
};

inline constexpr std::int32_t raw(Id id) { return static_cast<std::int32_t>(id); }
inline constexpr std::int32_t raw(Action a) { return static_cast<std::int32_t>(a); }

// The id of the i-th member of a ranged id (a chip, a row, a menu title).
inline constexpr std::int32_t nth(Id base, std::int32_t i) { return raw(base) + i; }
// The index of id within the range starting at base.
inline constexpr std::int32_t index_in(Id base, std::int32_t id) { return id - raw(base); }
// The button id of a menu item.
inline constexpr std::int32_t menu_item_id(std::int32_t action) { return raw(Id::MenuItem) + action; }

inline constexpr std::int32_t kMenuTitles = 10;   // 40..49
inline constexpr std::int32_t kMenuActions = 20;  // 61..79
inline constexpr std::int32_t kFormatChips = 8;
inline constexpr std::int32_t kStrengthChips = 3;
inline constexpr std::int32_t kSplitChips = 4;

inline constexpr bool in_range(Id base, std::int32_t count, std::int32_t id) {
    return id >= raw(base) && id < raw(base) + count;
}
inline constexpr bool is_menu_title(std::int32_t id) { return in_range(Id::MenuTitle, kMenuTitles, id); }
// Item ids start at 61: action 0 is a separator.
inline constexpr bool is_menu_item(std::int32_t id) { return id > raw(Id::MenuItem) && id < raw(Id::MenuItem) + kMenuActions; }
// Ids that leave an open menu open: its titles and its items.
inline constexpr bool is_menu_id(std::int32_t id) { return is_menu_title(id) || is_menu_item(id); }
inline constexpr bool is_format_chip(std::int32_t id) { return in_range(Id::FormatChip, kFormatChips, id); }
inline constexpr bool is_strength_chip(std::int32_t id) { return in_range(Id::StrengthChip, kStrengthChips, id); }
inline constexpr bool is_split_chip(std::int32_t id) { return in_range(Id::SplitChip, kSplitChips, id); }
// The language picker's ids for `languages` languages (1000 = the system's).
inline constexpr bool is_language(std::int32_t id, std::int32_t languages) {
    return id >= raw(Id::Language) && id <= raw(Id::Language) + languages;
}
inline constexpr bool is_row(std::int32_t id) { return id >= raw(Id::Row); }
inline constexpr bool is_unstage(std::int32_t id) { return id >= raw(Id::Unstage) && id < raw(Id::Row); }

}  // namespace app
