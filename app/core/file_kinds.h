// The kinds of file the conversation views tell apart by suffix. Each kind
// has a table from a lower-case suffix (no dot) to the MIME types, separated
// by ",", that a file with that suffix may hold; each row also says whether
// the desktop's handler of its files runs what they hold. The tables are
// built once, on first use from any thread, and only read afterwards.
#pragma once

#include <QMap>
#include <QMimeType>
#include <QString>

class HFileKinds {
 public:
  enum Kind { Image, Audio, Video, Text, Archive, Word, Spreadsheet, Presentation };

  // The kind's table.
  static const QMap<QString, QString>& table(Kind kind);
  // Whether a file with the suffix (no dot, any letter case) runs what it
  // holds, or fetches what it names, when the desktop's handler opens it, as
  // its row says: a web page or script, a vector picture (it may hold
  // scripts), an installable package, an Office file that may carry macros
  // (old binary formats and the "m" ones), a playlist or media redirector
  // (the player fetches every address in it), a feed outline, a
  // phone-application descriptor. Such a file keeps its kind and icon but is
  // only shown in its folder, as programs are. False for a suffix the tables
  // lack.
  static bool runsContent(const QString& suffix);
  // The type the MIME database gives a name with the suffix (no dot):
  // HContentType::suffixType, kept for the suffixes of the tables.
  static QMimeType ownType(const QString& suffix);
  // Whether the table's types for the suffix name the content type or one of
  // its aliases (the MIME database reads ASF as "application/vnd.ms-asf",
  // alias "video/x-ms-asf"). False for a suffix the table lacks.
  static bool rowNames(Kind kind, const QString& suffix, const QMimeType& content);
  // Whether a file with the suffix and the content type is of the kind: the
  // row names the content type, or the row names the type the database
  // gives the suffix and that type descends from the content type (the
  // database reads a .docx as "application/zip", a .doc as
  // "application/x-ole-storage", a .wmv as "application/vnd.ms-asf"). Every
  // type descends from "application/octet-stream", so that one counts only
  // when the row names it. A suffix of two kinds (m4a: audio and video)
  // agrees only with the kind its own type belongs to. False for a suffix
  // the table lacks.
  static bool agrees(Kind kind, const QString& suffix, const QMimeType& content);
};
