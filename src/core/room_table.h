#pragma once

#include <array>
#include <string>
#include <string_view>

#include "core/rgb.h"

namespace nobaru {

struct Room {
  std::string_view RoomKey;
  std::string_view RoomCaption;
  int ButtonLeft;  // twips
  std::string_view RoomButton;
  std::string_view MarkerShape;
  std::string_view IndicatorShape;
  std::string_view RoomImage;
  std::string_view SettingsCheckBox;
  std::string_view SettingsCaption;
  std::string_view SearchFragment;
  int MonitorSlot;
};

inline constexpr std::size_t kRoomCount = 6;

// The six rooms, always in this order: buttons left to right, flag lines,
// settings check boxes and the monitor's rotation.
inline constexpr std::array<Room, kRoomCount> RoomTable{{
    {"pelo", "pelo熱", 2880, "cmdRoomPelo", "Shape1", "shpChkPelo", "imgPelo", "chkPelo",
     "ｐｅｌｏ熱", "room_name=pelo&room_name_pelo=ON", 0},
    {"oruki", "オルキ熱", 4080, "cmdRoomOruki", "Shape2", "shpChkOruki", "imgOruki", "chkOruki",
     "オルキ熱", "room_name=oruki&room_name_oruki=ON", 1},
    {"zabegata", "ザベ熱", 5280, "cmdRoomZabe", "Shape3", "shpChkZabegata", "imgZabegata",
     "chkZabe", "ザベ熱", "room_name=zabegata&room_name_zabegata=ON", 2},
    {"kunedo", "クネ熱", 6480, "cmdRoomKune", "Shape6", "shpChkKunedo", "imgKunedo", "chkKune",
     "クネ熱", "room_name=kunedo&room_name_kunedo=ON", 5},
    {"tabeno", "タベノ物語", 7680, "cmdRoomTabeno", "Shape7", "shpChkTabeno", "imgTabeno",
     "chkTabeno", "タベノ物語", "room_name=tabeno&room_name_tabeno=ON", 6},
    {"rimaso", "リマソ熱", 8880, "cmdRoomRimaso", "Shape8", "shpChkRimaso", "imgRimaso",
     "chkRimaso", "リマソ熱", "room_name=rimaso&room_name_rimaso=ON", 7},
}};

// The room current at start-up, and the room of a thread opened by its number alone.
inline constexpr std::size_t kKunedo = 3;
static_assert(RoomTable[kKunedo].RoomKey == "kunedo");

// Index of the row whose key equals `key` exactly; -1 when none does.
int FindRoom(std::string_view key);

// "log/" + key + ".log", relative to the program folder.
std::string ReadLogFile(const Room& room);

// The board's endpoints. Defaults come from the build; each can be overridden by an
// environment variable NOBARU_<UPPER_SNAKE_NAME>.
struct Endpoints {
  std::string BoardBaseUrl;
  std::string HomeSiteBaseUrl;
  std::string HelpSiteBaseUrl;
  std::string SearchHelpBaseUrl;
  std::string RadioSiteUrl;
  std::string ShowSiteUrl;
  std::string LiveCamDirectoryUrl;

  std::string RoomUrl(const Room& room) const;

  // The build's defaults with the environment's overrides applied.
  static Endpoints FromEnvironment();
  // The build's defaults alone.
  static Endpoints BuildDefaults();
  // Empty when the set is usable, else a description of what is wrong.
  std::string Problem() const;
};

}  // namespace nobaru
