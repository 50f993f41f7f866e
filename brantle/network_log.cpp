// The .network log of Kismet 2.x and 3.x to 2008: a block of labelled rows
// per network.
//
//   Network 1: "linksys" BSSID: "00:06:25:AA:01:01"
//       Type     : infrastructure
//       Info     : "None"
//       Channel  : 06
//       WEP      : "No"
//       Maxrate  : 11.0
//       LLC      : 3
//       ...
//       First    : "Mon Mar  3 09:05:01 2003"
//       Last     : "Mon Mar  3 09:05:17 2003"
//       Min Loc: Lat 40.712345 Lon -74.005676 Alt 35.500000 Spd 12.250000
//       Max Loc: Lat 40.716000 Lon -74.000999 Alt 37.500000 Spd 22.000000
// Values are found by the separators in front of them, not by the labels,
// but for the two rows that later Kismets changed: from 2005-06 the WEP row
// is "Encryption : "WEP "" (labels 11 wide), and from 2004 a "Dupe IV" row
// stands between Weak and Total.
#include "brantle.h"
#include "input.h"
#include "log_kinds.h"
#include "numbers.h"
#include "scan.h"

#include <algorithm>
#include <fstream>

kismet getKNRecord(std::istream &in, bool /*hasSignalColumns*/,
                   const gpsGroups &track) {
  kismet rec;
  rec.valid = true;
  std::string word;
  in >> word;
  if (word != "Network" || !in.good() ||
      in.rdbuf()->sgetc() == std::char_traits<char>::eof()) {
    rec.valid = false;
    return rec;
  }

  auto quoted = [&] {
    common::skipThis(in, '"');
    return common::getThis(in, '"');
  };
  auto afterColon = [&](auto &value) {
    common::skipThis(in, ':');
    return readNumber(in, value, rec);
  };
  // A count row; the "Dupe IV" row that 2004 and later write between Weak
  // and Total is passed over.
  auto countRow = [&](std::int32_t &value) {
    std::string label = common::getThis(in, ':');
    label.erase(0, std::min(label.find_first_not_of(" \t\r\n"), label.size()));
    label.erase(label.find_last_not_of(" \t\r\n") + 1);
    if (label == "Dupe IV")
      common::skipThis(in, ':');
    return readNumber(in, value, rec);
  };
  auto timeRow = [&](std::string &day, std::string &month, std::int32_t &date,
                     std::int32_t &hour, std::int32_t &min, std::int32_t &sec,
                     std::int32_t &year) {
    common::skipThis(in, '"');
    if (!readTime(in, day, month, date, hour, min, sec, year)) {
      rec.valid = false;
      in.clear();
    }
    skipOne(in); // the closing quote
  };
  auto locationRow = [&](double &lat, double &lon, double &alt, double &spd) {
    common::skipThis(in, ':');
    for (double *value : {&lat, &lon, &alt, &spd}) {
      std::string label;
      in >> label;
      readNumber(in, *value, rec);
    }
  };

  if (readNumber(in, rec.number, rec) && rec.number < 1)
    rec.valid = false;
  rec.ssid = quoted();
  rec.bssid = quoted();
  if (rec.bssid.size() != 17)
    rec.valid = false;
  common::skipThis(in, ':');
  in >> rec.type;
  if (!isNetworkType(rec.type))
    rec.valid = false;
  rec.info = quoted();
  if (afterColon(rec.channel) && (rec.channel < 1 || rec.channel > 14))
    rec.valid = false;
  // WEP      : "Yes"      (2.x to 2005-01)
  // Encryption : "WEP "    (2005-06 on: "None", or a list of ciphers)
  const std::string wepLabel = common::getThis(in, '"');
  rec.wep = common::getThis(in, '"');
  if (wepLabel.find("Encryption") != std::string::npos)
    rec.wep = rec.wep == "None" ? "No" : "Yes";
  if (rec.wep != "Yes" && rec.wep != "No")
    rec.valid = false;
  afterColon(rec.maxrate);
  for (std::int32_t *count :
       {&rec.llc, &rec.data, &rec.crypt, &rec.weak, &rec.total})
    countRow(*count);
  timeRow(rec.firstDay, rec.firstMonth, rec.firstDate, rec.firstHour,
          rec.firstMin, rec.firstSec, rec.firstYear);
  timeRow(rec.lastDay, rec.lastMonth, rec.lastDate, rec.lastHour, rec.lastMin,
          rec.lastSec, rec.lastYear);
  locationRow(rec.minLat, rec.minLon, rec.minAlt, rec.minSpd);
  locationRow(rec.maxLat, rec.maxLon, rec.maxAlt, rec.maxSpd);
  fillUnsetMaximum(rec);
  dropStartBox(rec);

  supplementSignal(rec, track);
  return rec;
}

std::string networkLogDate(const std::string &path) {
  //     First    : "Mon Mar  3 09:05:01 2003"
  inputFile in(path);
  std::string word;
  while (in >> word && word != "First") {
  }
  common::skipThis(in, '"');
  in >> word;
  return logDateAfterDayName(in, '"');
}
