#include "engine/lcid_code_pages.h"

#include <initializer_list>
#include <unordered_map>

namespace {

struct CodePageRow {
  std::uint32_t cfEncoding;
  std::initializer_list<std::uint32_t> lcids;
};

// CoreFoundation encodings of the code pages, and the locales that use them.
const CodePageRow CHMLCIDCodePageTable[] = {
    {0x0201 /* ISO Latin 1 */,
     {1027,  1030,  1031,  1033,  1034,  1035,  1036,  1039,  1040,  1043,  1044,  1046,  1053,
      1057,  1069,  1078,  1080,  1086,  1089,  2055,  2057,  2058,  2060,  2064,  2067,  2068,
      2070,  2077,  2110,  3079,  3081,  3082,  3084,  4103,  4105,  4106,  4108,  5127,  5129,
      5130,  5132,  6153,  6154,  6156,  7177,  7178,  8201,  8202,  9225,  9226,  10249, 10250,
      11273, 11274, 12297, 12298, 13321, 13322, 14346, 15370, 16394, 17418, 18442, 19466, 20490}},
    {0x0506 /* Windows Arabic */,
     {1025, 1056, 1065, 2049, 3073, 4097, 5121, 6145, 7169, 8193, 9217, 10241, 11265, 12289, 13313,
      14337, 15361, 16385}},
    {0x0502 /* Windows Cyrillic */, {1026, 1049, 1058, 1059, 1071, 1087, 1092, 2092, 2115, 3098}},
    {0x0202 /* ISO Latin 2 */, {1029, 1038, 1045, 1048, 1050, 1051, 1052, 1060, 2074}},
    {0x0423 /* DOS Chinese Traditional */, {1028, 3076, 5124}},
    {0x0209 /* ISO Latin 5 */, {1055, 1068, 1091}},
    {0x020D /* ISO Latin 7 */, {1061, 1062, 1063}},
    {0x0421 /* DOS Chinese Simplified */, {2052, 4100}},
    {0x0503 /* Windows Greek */, {1032}},
    {0x0505 /* Windows Hebrew */, {1037}},
    {0x0420 /* DOS Japanese */, {1041}},
    {0x0422 /* DOS Korean */, {1042}},
    {0x020B /* ISO Latin Thai */, {1054}},
    {0x0508 /* Windows Vietnamese */, {1066}},
};

const std::unordered_map<std::uint32_t, std::uint32_t>& lcidMap() {
  static const auto map = [] {
    std::unordered_map<std::uint32_t, std::uint32_t> m;
    for (const auto& row : CHMLCIDCodePageTable)
      for (auto lcid : row.lcids) m.emplace(lcid, row.cfEncoding);
    return m;
  }();
  return map;
}

}  // namespace

base::StringEncoding CHMEncodingForLCID(std::uint32_t lcid) {
  auto it = lcidMap().find(lcid);
  if (it == lcidMap().end()) return base::kStringEncodingNone;
  return base::stringEncodingFromCFEncoding(it->second);
}
