// What a run may read and what it may overwrite. A survey cannot be driven
// again: a run reads regular files only, never writes over a file that one
// of its inputs is, nor over a Kismet log, and finds out whether its output
// can be written before it truncates it.
#ifndef BRANTLE_FILES_H
#define BRANTLE_FILES_H

#include <string>

/// A regular file, or a link to one. Pipes, devices and folders are not
/// read: a pipe cannot be read twice, and a device may never end.
bool isRegularFile(const std::string &path);

/// Same file: the same device and inode when both exist, otherwise the same
/// path once both are made absolute and normalised.
bool sameFile(const std::string &a, const std::string &b);

/// An existing file that holds a survey log or track: an SQLite database,
/// a Kismet CSV or .network log or a WiGLE CSV by its first line, or an XML
/// log or track by its root element; gzip'd or not.
bool holdsKismetLog(const std::string &path);

/// Whether \p path can be written, found out without truncating an existing
/// file and without leaving a new one behind.
bool canWrite(const std::string &path);

/// The message for a text file that brantle cannot read as Kismet writes
/// it, empty for one it can: UTF-16 text (a byte-order mark, or every second
/// byte 0 in the first line), or lines ended by a carriage return alone.
std::string unsupportedText(const std::string &path);

#endif
