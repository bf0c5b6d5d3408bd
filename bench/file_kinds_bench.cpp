// The file bubble's icon and the video opener's content test over 1,000
// media files, against a bare content lookup of the MIME database on the
// same files. Every call reads the start of its file, as the helpers do.
// The program's debug lines are off, as in a production build.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QMimeDatabase>
#include <QStringList>
#include <QTemporaryDir>

#include "core/h_global.h"

namespace {

constexpr int kFiles = 1000;

// The names and contents the fixtures cycle through: names of the video
// table, whose icon depends on the content.
struct Fixture {
  const char* suffix;
  QByteArray content;
};

const QStringList& Files() {
  static QTemporaryDir dir;
  static QStringList files;
  if (files.isEmpty()) {
    const QByteArray tail(200, '\0');
    const Fixture fixtures[] = {
        {"mp4", QByteArray("\0\0\0\x18" "ftypisom\0\0\0\0isommp42", 24) + tail},
        {"m4a", QByteArray("\0\0\0\x18" "ftypM4A \0\0\0\0isommp42", 24) + tail},
        {"m4a", QByteArray("\0\0\0\x18" "ftypisom\0\0\0\0isommp42", 24) + tail},
        {"wmv", QByteArray("\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16) + tail},
        {"avi", QByteArray("RIFF\0\1\0\0AVI LIST", 16) + tail},
        {"mkv", QByteArray("\x1A\x45\xDF\xA3\x9F\x42\x86\x81\x01\x42\xF7\x81\x01\x42\xF2\x81\x04\x42\xF3\x81\x08"
                           "\x42\x82\x88matroska", 31) + tail},
        {"mov", QByteArray("\0\0\0\x14" "ftypqt  \0\0\0\0qt  ", 20) + tail},
        {"mp4", QByteArray("not a video\n")},
    };
    const int kinds = sizeof fixtures / sizeof fixtures[0];
    for (int i = 0; i < kFiles; ++i) {
      const Fixture& fixture = fixtures[i % kinds];
      const QString path = QString("%1/f%2.%3").arg(dir.path()).arg(i).arg(fixture.suffix);
      QFile file(path);
      if (file.open(QIODevice::WriteOnly)) file.write(fixture.content);
      files << path;
    }
  }
  return files;
}

void BM_MimeDatabaseContent(benchmark::State& state) {
  const QMimeDatabase database;
  for (auto _ : state) {
    for (const QString& file : Files()) {
      benchmark::DoNotOptimize(database.mimeTypeForFile(file, QMimeDatabase::MatchContent).name());
    }
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_MimeDatabaseContent)->Unit(benchmark::kMillisecond);

void BM_FileIconQrc(benchmark::State& state) {
  for (auto _ : state) {
    for (const QString& file : Files()) benchmark::DoNotOptimize(HGlobal::fileIconQrc(file));
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_FileIconQrc)->Unit(benchmark::kMillisecond);

void BM_MimeTypeIsVideo(benchmark::State& state) {
  for (auto _ : state) {
    for (const QString& file : Files()) benchmark::DoNotOptimize(HGlobal::mimeTypeIsVideo(file));
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_MimeTypeIsVideo)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QLoggingCategory::setFilterRules("vorda.app.debug=false");
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
