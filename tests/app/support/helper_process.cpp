/*
 * Starts a child process and collects its standard output as whole lines. A handler set up before
 * the start appends each finished line to one list. The waiting methods run the event loop so that
 * the handler can work, and test the list or the process state until the time limit.
 */
#include "support/helper_process.h"

#include <QCoreApplication>
#include <QProcessEnvironment>

#include "support/delivery_recorder.h"

THelperProcess::THelperProcess(const QString& program, const QStringList& arguments, const QStringList& extra)
    : process_(std::make_unique<QProcess>()) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // Sanitizer builds: leaks of Qt's own platform plugins are not the program's.
  // The test's other leak-check options (isolated.sh) hold for the helper too.
  const QString inherited = environment.value("LSAN_OPTIONS");
  environment.insert("LSAN_OPTIONS", (inherited.isEmpty() ? "" : inherited + ":") + "suppressions=" VORDA_LSAN_SUPPRESSIONS);
  // Only the first "=" splits an item, so "A=b=c" sets A to "b=c". Items come last and can replace
  // LSAN_OPTIONS too.
  for (const QString& item : extra) environment.insert(item.section('=', 0, 0), item.section('=', 1));
  process_->setProcessEnvironment(environment);
  process_->setProcessChannelMode(QProcess::SeparateChannels);
  QObject::connect(process_.get(), &QProcess::readyReadStandardOutput, [this] {
    pending_ += process_->readAllStandardOutput();
    int newline;
    // A read may end in mid-line. The rest stays in pending_ until its newline comes, so no UTF-8
    // character is decoded in halves, and a last line without a newline is not listed.
    while ((newline = pending_.indexOf('\n')) >= 0) {
      lines_ << QString::fromUtf8(pending_.left(newline));
      pending_.remove(0, newline + 1);
    }
  });
  process_->start(program, arguments);
  process_->waitForStarted();
}

THelperProcess::~THelperProcess() {
  if (process_->state() != QProcess::NotRunning) {
    process_->kill();
    process_->waitForFinished();
  }
}

QString THelperProcess::WaitForLine(const QString& prefix, std::chrono::milliseconds limit) {
  QString found;
  RunEventsUntil(
      [&] {
        // The search starts at the first line, so output from before the call counts, and asking
        // again for the same prefix returns the same line.
        for (const QString& line : lines_)
          if (line.startsWith(prefix)) {
            found = line;
            return true;
          }
        return false;
      },
      limit);
  return found;
}

QStringList THelperProcess::Lines() {
  QCoreApplication::processEvents();
  return lines_;
}

bool THelperProcess::WaitForExit(std::chrono::milliseconds limit) {
  return RunEventsUntil([&] { return process_->state() == QProcess::NotRunning; }, limit);
}

void THelperProcess::Write(const QByteArray& bytes) {
  process_->write(bytes);
  process_->waitForBytesWritten();
}

QString HelperPath() { return QCoreApplication::applicationDirPath() + "/app_program_helper"; }
