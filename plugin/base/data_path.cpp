/*
 * Keeps each folder path in its own heap string, replaced through Store and read through Get, with
 * a null pointer standing for a folder that was never set.
 */
#include "base/data_path.h"

#include <utility>

namespace {

void Store(std::unique_ptr<std::string>& field, std::string path) {
  field = std::make_unique<std::string>(std::move(path));
}

// A folder set to an empty string returns "", so callers can tell it from an unset one.
const char* Get(const std::unique_ptr<std::string>& field) { return field ? field->c_str() : nullptr; }

}  // namespace

// Deliberately never destroyed, so workers that outlive static destruction
// still find it.
LocalDataPathMgr& LocalDataPathMgr::instance() {
  // C++ runs this initialization once even when several threads make the first call together.
  static LocalDataPathMgr* const mgr = new LocalDataPathMgr;
  return *mgr;
}

void LocalDataPathMgr::setUserDataPath(const char* path) {
  if (!path) return;
  Store(userData_, path);
  // The path is joined as given: "/data/u1" yields "/data/u1/Moments", and a trailing slash would
  // be doubled.
  Store(moments_, std::string(path) + "/Moments");
}

void LocalDataPathMgr::setPicDataPath(const char* path) {
  if (path) Store(pic_, path);
}

void LocalDataPathMgr::setAudioPath(const char* path) {
  if (path) Store(audio_, path);
}

void LocalDataPathMgr::setDocumentPath(const char* path) {
  if (path) Store(document_, path);
}

void LocalDataPathMgr::setVideoPath(const char* path) {
  if (path) Store(video_, path);
}

const char* LocalDataPathMgr::getUserDataPath() const { return Get(userData_); }
const char* LocalDataPathMgr::getPicDataPath() const { return Get(pic_); }
const char* LocalDataPathMgr::getAudioPath() const { return Get(audio_); }
const char* LocalDataPathMgr::getDocumentPath() const { return Get(document_); }
const char* LocalDataPathMgr::getVideoPath() const { return Get(video_); }
const char* LocalDataPathMgr::getMomentsPath() const { return Get(moments_); }
