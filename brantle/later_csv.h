// The CSV layout that Kismet wrote from 3.0 (2003) to its last old-core
// release (2008-05-R1), and that airodump-ng writes for Kismet today: 38
// names, read by their place in the header line.
#ifndef BRANTLE_LATER_CSV_H
#define BRANTLE_LATER_CSV_H

#include "classes.h"

#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

/// Where each column that brantle reads stands in a later CSV header.
struct csvLayout {
  enum column {
    network,
    netType,
    essid,
    bssid,
    info,
    channel,
    wep,        // "Yes" / "No", 3.0 to 2005-01
    encryption, // "None", "WEP", "WPA,TKIP", ... from 2005-06 and airodump-ng
    maxRate,
    llc,
    data,
    crypt,
    weak,
    total,
    carrier,
    firstTime,
    lastTime,
    bestQuality,
    bestSignal,
    bestNoise,
    minLat,
    minLon,
    minAlt,
    minSpd,
    maxLat,
    maxLon,
    maxAlt,
    maxSpd,
    columnCount
  };

  /// True for a header that holds the name FirstTime; every other CSV is
  /// read by the 2.x column order.
  bool later = false;
  /// The names in the header.
  std::size_t names = 0;
  /// Each column's place in the header; -1 where the header lacks it.
  int at[columnCount];
  /// The first name the reader needs that the header lacks; empty when it
  /// has them all.
  std::string missing;
};

/// The layout of a CSV log from its header line.
csvLayout csvLayoutOf(std::string_view header);

/// A line of only blanks, tabs and carriage returns: no record.
bool isBlankCsvLine(std::string_view line);

/// The fields of one row of a later layout, each at the place its name has
/// in the header, with the rows' known quirks undone.
class csvRow {
public:
  csvRow(std::string_view line, const csvLayout &layout);

  /// The text of \p c; empty where the header or the row lacks it.
  std::string_view column(csvLayout::column c) const;

private:
  const csvLayout &layout_;
  std::vector<std::string_view> fields_;
};

/// Reads the next network of a later layout into \p rec, passing over blank
/// lines; false, with \p rec untouched, at the end of the log.
bool getKCLaterRecord(std::istream &in, const csvLayout &layout, kismet &rec);

/// The survey date of a later layout: the FirstTime of its first row, \p in
/// standing after the header.
std::string laterCsvLogDate(std::istream &in, const csvLayout &layout);

class logReader;

/// A reader of the later CSV log at \p path, whose header has \p layout.
std::unique_ptr<logReader> openLaterCsvLog(const std::string &path,
                                           const csvLayout &layout);

#endif
