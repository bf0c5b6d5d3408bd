// The program's log file. In production builds Qt's messages from every
// thread go to one file as "yyyy-MM-dd hh:mm:ss[Warning]:<message>" (and
// [Critical], [Fatal]); debug messages are dropped. Once every 5002 lines
// the file's size is checked and a file above 50 MiB is deleted whole, so
// logging goes on into a new one.
#pragma once

#include <QMutex>
#include <QString>
#include <QtGlobal>

class HLogFile {
 public:
  HLogFile();

  // The file lines are appended to; an empty path is ignored.
  void setPath(const QString& path);
  QString path() const;
  // Lines of a lower level (Qt's: debug 0, warning 1, critical 2, fatal 3)
  // are dropped.
  void setLevel(int level);
  // Appends the line of one message. A line the file cannot take is lost
  // without a report.
  void write(QtMsgType type, const QString& message);

 private:
  mutable QMutex m_mutex;
  QString m_path;
  int m_level = QtWarningMsg;
  quint64 m_lineCount = 0;  // lines since the last size check
};

// The process's log file: before main its path is the start time as
// "yyyyMMddhhmmss.log".
HLogFile& processLogFile();
// Installed with qInstallMessageHandler: writes through processLogFile and
// ends the process after a fatal message's line.
void logMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message);
