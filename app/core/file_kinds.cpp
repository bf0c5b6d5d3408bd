/*
 * Classifies files by suffix and checks that claim against the MIME type found in their content.
 * BuildTables turns the literal rows into one map for each kind, a shared cache of the type the
 * MIME database gives each suffix, and a shared set of suffixes whose handler runs content. The
 * public methods read these through AllTables and change nothing afterwards. agrees is the main
 * test: it first asks rowNames about the content type itself, then falls back on the suffix's own
 * type and its ancestors.
 */
#include "core/file_kinds.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <array>
#include <initializer_list>

#include "core/content_type.h"

namespace {

// The root of the MIME hierarchy, reported for content nothing recognises; agrees must not take it
// as evidence through inheritance.
const QString kUnknownType = QStringLiteral("application/octet-stream");

// Whether the desktop's handler of a row's files runs what they hold or
// fetches what they name: a page opened in a browser runs its scripts (an SVG
// picture's too), a script or applet runs, a package installs, an Office file
// may run its macros (the old binary formats as much as the "m" ones), a
// player fetches every address a playlist or media redirector lists, a feed
// reader every feed an outline lists, and a phone-application descriptor
// names the program to fetch and install.
enum Handler { kShows, kRuns };

// One MIME text, the suffixes it serves, and what its handler does.
struct Row {
  // One type or several separated by "," without spaces, since rowNames splits on the bare comma
  // and compares whole names.
  const char* types;
  std::initializer_list<const char*> suffixes;
  // A row that leaves this out counts as kShows, so a new row for files that run or fetch
  // something has to say kRuns.
  Handler handler = kShows;
};

// The kinds' tables, and the type the MIME database gives each of their
// suffixes (looked up once: the content tests ask for it on every call).
struct Tables {
  // Indexed by Kind, with the size taken from the last enumerator: a kind added after Presentation
  // needs this bound moved, or its index falls outside the array.
  std::array<QMap<QString, QString>, HFileKinds::Presentation + 1> kinds;
  // Shared by all kinds, because the type depends on the suffix alone.
  QHash<QString, QMimeType> ownTypes;
  QSet<QString> running;  // HFileKinds::runsContent
};

// Spreads each row over its suffixes, so that {"audio/basic", {"au", "snd"}} becomes two entries
// with the same type text. Within one kind a repeated suffix would keep only its last row. The
// suffixes must be written in lower case without a dot, as they become the keys unchanged.
void AddTable(Tables& built, HFileKinds::Kind kind, std::initializer_list<Row> rows) {
  QMap<QString, QString>& table = built.kinds[kind];
  for (const Row& row : rows) {
    for (const char* suffix : row.suffixes) {
      const QString key = QString::fromLatin1(suffix);
      table.insert(key, QString::fromLatin1(row.types));
      // A suffix listed under two kinds, such as "mp4", is looked up for each and simply replaces
      // its own entry.
      built.ownTypes.insert(key, HContentType::suffixType(key));
      // Suffixes are only ever added here, so one kRuns row under any kind marks the suffix for
      // all kinds; a kShows row elsewhere does not take it back.
      if (row.handler == kRuns) built.running.insert(key);
    }
  }
}

Tables BuildTables() {
  Tables built;
  // Only the vector format is marked as running; the bitmap formats hold no scripts.
  AddTable(built, HFileKinds::Image,
           {{"image/bmp", {"bmp"}},
            {"image/gif", {"gif"}},
            {"image/jpeg", {"jpeg", "jpg"}},
            {"image/svg+xml", {"svg"}, kRuns},
            {"image/tiff", {"tif"}},
            {"image/png", {"png"}}});
  // Rows that share a type are split when their handlers differ: "ra" is sound, while "ram" is a
  // list of addresses and is marked. The second type of "mp3" accepts files whose content the
  // database cannot recognise. "m4a", "mp4", "m3u" and "m3u8" appear again under Video with other
  // types.
  AddTable(built, HFileKinds::Audio,
           {{"audio/x-aac", {"aac"}},
            {"audio/adpcm", {"adp"}},
            {"audio/x-aiff", {"aif", "aifc", "aiff"}},
            {"audio/basic", {"au", "snd"}},
            {"audio/x-caf", {"caf"}},
            {"audio/vnd.dra", {"dra"}},
            {"audio/vnd.dts", {"dts"}},
            {"audio/vnd.dts.hd", {"dtshd"}},
            {"audio/vnd.digital-winds", {"eol"}},
            {"audio/x-flac", {"flac"}},
            {"audio/midi", {"kar", "mid", "midi", "rmi"}},
            {"audio/vnd.lucent.voice", {"lvp"}},
            {"audio/mpeg", {"m2a", "m3a", "mogg", "mp2", "mp2a", "mpga"}},
            {"audio/x-mpegurl", {"m3u"}, kRuns},
            {"application/vnd.apple.mpegurl", {"m3u8"}, kRuns},
            {"audio/mp4", {"m4a", "mp4", "mp4a"}},
            {"audio/x-matroska", {"mka"}},
            {"audio/mpeg,application/octet-stream", {"mp3"}},
            {"audio/ogg", {"oga", "ogg", "opus", "spx"}},
            {"application/pls+xml", {"pls"}, kRuns},
            {"audio/x-pn-realaudio", {"ra"}},
            {"audio/x-pn-realaudio", {"ram"}, kRuns},
            {"audio/vnd.rip", {"rip"}},
            {"audio/x-pn-realaudio-plugin", {"rmp"}, kRuns},
            {"audio/s3m", {"s3m"}},
            {"audio/silk", {"sil"}},
            {"audio/vnd.dece.audio", {"uva", "uvva"}},
            {"audio/x-wav", {"wav"}},
            {"audio/x-ms-wax", {"wax"}, kRuns},
            {"audio/webm", {"weba"}},
            {"audio/x-ms-wma", {"wma"}},
            {"audio/xm", {"xm"}},
            {"application/xspf+xml", {"xspf"}, kRuns}});
  // "asf" and "asx" have the same type text but separate rows, because the first holds media and
  // the second redirects to it. The playlist suffixes repeated from Audio are marked in both
  // tables, which keeps the two readable on their own.
  AddTable(built, HFileKinds::Video,
           {{"video/3gpp2", {"3g2"}},
            {"video/3gpp", {"3gp"}},
            {"video/x-msvideo", {"avi"}},
            {"video/x-ms-asf,video/ms-asf", {"asf"}},
            {"video/x-ms-asf,video/ms-asf", {"asx"}, kRuns},
            {"video/x-dv", {"dv"}},
            {"video/vnd.dvb.file", {"dvd"}},
            {"video/x-f4v", {"f4v"}},
            {"video/x-fli", {"fli"}},
            {"video/x-flv", {"flv"}},
            {"video/vnd.fvt", {"fvt"}},
            {"video/h261", {"h261"}},
            {"video/h263", {"h263"}},
            {"video/h264", {"h264"}},
            {"video/jpm", {"jpgm", "jpm"}},
            {"video/jpeg", {"jpgv"}},
            {"video/mpeg", {"m1v", "m2v", "mpe", "mpeg", "mpg"}},
            {"application/vnd.apple.mpegurl,application/x-mpegurl", {"m3u", "m3u8"}, kRuns},
            {"video/mp4", {"m4a", "m4b", "m4p", "m4r", "m4v", "mp4", "mp4v", "mpg4"}},
            {"video/vnd.mpegurl", {"m4u", "mxu"}, kRuns},
            {"video/mj2", {"mj2", "mjp2"}},
            {"video/x-matroska", {"mk3d", "mks", "mkv"}},
            {"video/x-mng", {"mng"}},
            {"video/quicktime", {"mov", "qt"}},
            {"video/x-sgi-movie", {"move"}},
            {"video/ogg", {"ogv"}},
            {"video/vnd.ms-playready.media.pyv", {"pyv"}},
            {"application/vnd.rn-realmedia", {"rm"}},
            {"application/vnd.rn-realmedia-vbr", {"rmvb"}},
            {"video/x-smv", {"smv"}},
            {"video/mp2t", {"ts"}},
            {"video/vnd.dece.hd", {"uvh", "uvvh"}},
            {"video/vnd.dece.mobile", {"uvm", "uvvm"}},
            {"video/vnd.dece.pd", {"uvp", "uvvp"}},
            {"video/vnd.dece.sd", {"uvs", "uvvs"}},
            {"video/vnd.uvvu.mp4", {"uvu", "uvvu"}},
            {"video/vnd.dece.video", {"uvv", "uvvv"}},
            {"video/vnd.vivo", {"viv"}},
            {"video/x-ms-vob", {"vob"}},
            {"video/webm", {"webm"}},
            {"video/x-ms-wm", {"wm"}},
            {"video/x-ms-wmv", {"wmv"}},
            {"video/x-ms-wmx", {"wmx"}, kRuns},
            {"video/x-ms-wvx", {"wvx"}, kRuns}});
  // "qml" has a row apart from the other plain-text suffixes because its handler may run it.
  AddTable(built, HFileKinds::Text,
           {{"text/vnd.in3d.3dml", {"3dml"}},
            {"text/cache-manifest", {"appcache"}},
            {"text/x-asm", {"asm", "s"}},
            {"text/x-c", {"c", "cc", "cpp", "cxx", "dic", "h", "hh"}},
            {"text/plain", {"conf", "def", "in", "list", "log", "text", "txt"}},
            {"text/plain", {"qml"}, kRuns},
            {"text/css", {"css"}},
            {"text/csv", {"csv"}},
            {"text/vnd.curl", {"curl"}, kRuns},
            {"text/vnd.curl.dcurl", {"dcurl"}, kRuns},
            {"text/prs.lines.tag", {"dsc"}},
            {"text/x-setext", {"etx"}},
            {"text/x-fortran", {"f", "f77", "f90", "for"}},
            {"text/vnd.fmi.flexstor", {"flx"}},
            {"text/vnd.fly", {"fly"}},
            {"text/vnd.graphviz", {"gv"}},
            {"text/html", {"html", "htm"}, kRuns},
            {"text/calendar", {"ics", "ifb"}},
            {"text/vnd.sun.j2me.app-descriptor", {"jad"}, kRuns},
            {"text/x-java-source", {"java"}},
            {"application/javascript", {"js"}, kRuns},
            {"application/json", {"json"}},
            {"text/troff", {"man", "me", "ms", "roff", "t", "tr"}},
            {"text/vnd.curl.mcurl", {"mcurl"}, kRuns},
            {"text/n3", {"n3"}},
            {"text/x-nfo", {"nfo"}},
            {"text/x-opml", {"opml"}, kRuns},
            {"text/x-pascal", {"p", "pas"}},
            {"text/richtext", {"rtx"}},
            {"text/vnd.curl.scurl", {"scurl"}, kRuns},
            {"text/x-sfv", {"sfv"}},
            {"text/sgml", {"sgm", "sgml"}},
            {"text/vnd.in3d.spot", {"spot"}},
            {"text/vnd.dvb.subtitle", {"sub"}},
            {"text/tab-separated-values", {"tsv"}},
            {"text/turtle", {"ttl"}},
            {"text/uri-list", {"uri", "uris", "urls"}},
            {"text/x-uuencode", {"uu"}},
            {"text/vcard", {"vcard"}},
            {"text/x-vcard", {"vcf"}},
            {"text/x-vcalendar", {"vcs"}},
            {"text/vnd.wap.wml", {"wml"}, kRuns},
            {"text/vnd.wap.wmlscript", {"wmls"}, kRuns}});
  // As with "mp3", the second type of "7z" lets a file of unrecognised content still agree with
  // its suffix. The package suffixes alone are marked, as opening one starts an installation.
  AddTable(built, HFileKinds::Archive,
           {{"application/x-7z-compressed,application/octet-stream", {"7z"}},
            {"application/x-bzip2", {"boz", "bz2", "bzip2"}},
            {"application/vnd.ms-cab-compressed", {"cab"}},
            {"application/x-cpio", {"cpio"}},
            {"application/x-debian-package", {"deb", "udeb"}, kRuns},
            {"application/x-apple-diskimage", {"dmg"}},
            {"application/gzip", {"gzip"}},
            {"application/x-iso9660-image", {"iso"}},
            {"application/x-lzh-compressed", {"lha", "lzh"}},
            {"application/x-rar-compressed", {"rar"}},
            {"application/x-tar", {"tar"}},
            {"application/vnd.xara", {"xar"}},
            {"application/x-xz", {"xz"}},
            {"application/zip", {"zip"}}});
  // The Office tables share one pattern: the old binary formats and the macro-enabled ones are
  // marked, while the plain XML formats ("docx", "dotx") are not.
  AddTable(built, HFileKinds::Word,
           {{"application/msword", {"doc", "dot"}, kRuns},
            {"application/vnd.ms-word.document.macroenabled.12", {"docm"}, kRuns},
            {"application/vnd.openxmlformats-officedocument.wordprocessingml.document", {"docx"}},
            {"application/vnd.ms-word.template.macroenabled.12", {"dotm"}, kRuns},
            {"application/vnd.openxmlformats-officedocument.wordprocessingml.template", {"dotx"}}});
  // "xlsb" is marked although its suffix does not end in "m", since its type is a macro-enabled
  // one.
  AddTable(built, HFileKinds::Spreadsheet,
           {{"application/vnd.ms-excel", {"xla", "xlc", "xlm", "xls", "xlt", "xlw"}, kRuns},
            {"application/vnd.ms-excel.addin.macroenabled.12", {"xlam"}, kRuns},
            {"application/vnd.ms-excel.sheet.binary.macroenabled.12", {"xlsb"}, kRuns},
            {"application/vnd.ms-excel.sheet.macroenabled.12", {"xlsm"}, kRuns},
            {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", {"xlsx"}},
            {"application/vnd.ms-excel.template.macroenabled.12", {"xltm"}, kRuns},
            {"application/vnd.openxmlformats-officedocument.spreadsheetml.template", {"xltx"}}});
  AddTable(built, HFileKinds::Presentation,
           {{"application/vnd.ms-powerpoint", {"pot", "pps", "ppt"}, kRuns},
            {"application/vnd.ms-powerpoint.template.macroenabled.12", {"potm"}, kRuns},
            {"application/vnd.openxmlformats-officedocument.presentationml.template", {"potx"}},
            {"application/vnd.ms-powerpoint.addin.macroenabled.12", {"ppam"}, kRuns},
            {"application/vnd.ms-powerpoint.slideshow.macroenabled.12", {"ppsm"}, kRuns},
            {"application/vnd.openxmlformats-officedocument.presentationml.slideshow", {"ppsx"}},
            {"application/vnd.ms-powerpoint.presentation.macroenabled.12", {"pptm"}, kRuns},
            {"application/vnd.openxmlformats-officedocument.presentationml.presentation", {"pptx"}},
            {"application/vnd.ms-powerpoint.slide.macroenabled.12", {"sldm"}, kRuns}});
  return built;
}

const Tables& AllTables() {
  // Built by the first caller of any thread; the others wait for it.
  static const Tables tables = BuildTables();
  return tables;
}

}  // namespace

// The reference points into the static tables, so it stays valid for callers that keep it. The
// kind is used as an index without a check and must be one of the enumerators.
const QMap<QString, QString>& HFileKinds::table(Kind kind) { return AllTables().kinds[kind]; }

// Folds the case itself, unlike the other lookups here: "HTML" is found as "html", whereas
// rowNames and agrees answer false for an upper-case suffix.
bool HFileKinds::runsContent(const QString& suffix) { return AllTables().running.contains(suffix.toLower()); }

// A hit costs one hash lookup. A suffix outside the tables, or one not in lower case, goes to
// HContentType::suffixType on each call and is not added, because the tables are shared between
// threads without a lock.
QMimeType HFileKinds::ownType(const QString& suffix) {
  const auto known = AllTables().ownTypes.constFind(suffix);
  return known != AllTables().ownTypes.constEnd() ? *known : HContentType::suffixType(suffix);
}

// Compares whole names after the split, so "video/mp4" cannot match as part of a longer type.
bool HFileKinds::rowNames(Kind kind, const QString& suffix, const QMimeType& content) {
  const auto row = table(kind).constFind(suffix);
  if (row == table(kind).constEnd()) return false;
  const QStringList types = row->split(',');
  if (types.contains(content.name())) return true;
  // The database may report a type under a name the row does not use. For "asf" the row gives
  // "video/x-ms-asf" and "video/ms-asf"; content named "application/vnd.ms-asf" misses both and
  // matches through its alias.
  for (const QString& alias : content.aliases()) {
    if (types.contains(alias)) return true;
  }
  return false;
}

// Accepts a direct match first, then content that was recognised only as a more general container
// of the suffix's type. PNG data named "jpg" fails both: the row does not name "image/png", and
// the suffix's own type "image/jpeg" does not descend from it.
bool HFileKinds::agrees(Kind kind, const QString& suffix, const QMimeType& content) {
  // Only a shortcut: rowNames would also answer false for such a suffix, but after more lookups.
  if (!table(kind).contains(suffix)) return false;
  if (rowNames(kind, suffix, content)) return true;
  // Has to follow the direct match, because the rows of "mp3" and "7z" name this type on purpose.
  // Without this line the inheritance test below would accept unrecognised content for nearly any
  // suffix.
  if (content.name() == kUnknownType) return false;
  const QMimeType own = ownType(suffix);
  // The direction matters: the suffix's type must be the more specific one. The first half keeps a
  // suffix of two kinds from agreeing with both through a common ancestor.
  return rowNames(kind, suffix, own) && own.inherits(content.name());
}
