/*
 * Looks up rooms in the fixed room table and builds and checks the board's endpoint addresses,
 * starting from the build's defaults and letting environment variables replace them.
 */
#include "core/room_table.h"

#include <algorithm>
#include <cstdlib>

#include "core/endpoints_config.h"

namespace nobaru {

int FindRoom(std::string_view key) {
  for (std::size_t i = 0; i < RoomTable.size(); ++i)
    if (RoomTable[i].RoomKey == key) return static_cast<int>(i);
  return -1;
}

std::string ReadLogFile(const Room& room) { return "log/" + std::string(room.RoomKey) + ".log"; }

std::string Endpoints::RoomUrl(const Room& room) const {
  return BoardBaseUrl + std::string(room.RoomKey) + "/";
}

Endpoints Endpoints::BuildDefaults() {
  // Positional: the order here must follow the field order of Endpoints, or one address lands in
  // another field.
  return {kBoardBaseUrl, kHomeSiteBaseUrl, kHelpSiteBaseUrl,    kSearchHelpBaseUrl,
          kRadioSiteUrl, kShowSiteUrl,     kLiveCamDirectoryUrl};
}

Endpoints Endpoints::FromEnvironment() {
  Endpoints e = BuildDefaults();
  const auto apply = [](std::string& field, const char* name) {
    // An unset or empty variable keeps the default.
    if (const char* v = std::getenv(name); v && *v) field = v;
  };
  apply(e.BoardBaseUrl, "NOBARU_BOARD_BASE_URL");
  apply(e.HomeSiteBaseUrl, "NOBARU_HOME_SITE_BASE_URL");
  apply(e.HelpSiteBaseUrl, "NOBARU_HELP_SITE_BASE_URL");
  apply(e.SearchHelpBaseUrl, "NOBARU_SEARCH_HELP_BASE_URL");
  apply(e.RadioSiteUrl, "NOBARU_RADIO_SITE_URL");
  apply(e.ShowSiteUrl, "NOBARU_SHOW_SITE_URL");
  apply(e.LiveCamDirectoryUrl, "NOBARU_LIVE_CAM_DIRECTORY_URL");
  return e;
}

// The checks run in order and only the first problem found is reported.
std::string Endpoints::Problem() const {
  // The arrival handler finds a thread's room segment by counting "/" over the whole
  // address, so the board root must be a bare host root.
  if (std::count(BoardBaseUrl.begin(), BoardBaseUrl.end(), '/') != 3 || BoardBaseUrl.back() != '/')
    return "BoardBaseUrl must be a scheme, \"//\", a host and a final \"/\": " + BoardBaseUrl;
  for (const std::string* other : {&HomeSiteBaseUrl, &HelpSiteBaseUrl, &SearchHelpBaseUrl,
                                   &RadioSiteUrl, &ShowSiteUrl, &LiveCamDirectoryUrl}) {
    // A plain substring search, so the board root anywhere inside another address is refused.
    if (other->find(BoardBaseUrl) != std::string::npos)
      return "an endpoint must not contain the board's address: " + *other;
  }
  for (const std::string* folder : {&HomeSiteBaseUrl, &HelpSiteBaseUrl, &SearchHelpBaseUrl}) {
    // An empty folder is refused before back() would be read.
    if (folder->empty() || folder->back() != '/')
      return "a site folder must end in \"/\": " + *folder;
  }
  return {};
}

}  // namespace nobaru
