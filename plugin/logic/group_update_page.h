// A "getupdate" page of the group server read once into what the group list
// synchronisation uses: the reply's code, the next page's position and a
// record per group element, each member read as the JSON helpers read it
// (texts by GetJsonString, numbers by GetJsonInt). A page in plain JSON is
// read in one pass without building a document; any other text (a comment,
// a "\u" escape, a real number, a repeated member, ...) is read through the
// JSON library, with the same result.
#pragma once

#include <string>
#include <vector>

#include "logic/group_cache.h"

// The page's members; the defaults for what it lacks.
struct TGroupUpdatePage {
  bool object = false;  // the text is a JSON object
  int code = 0;
  bool result = false;  // its "result" is an object
  bool list = false;    // the result's "group" is an array
  int endtable = 0;
  int endid = 0;
  // A record per element of "group" that is an object, in page order. A
  // group at its current version comes with "version" 0: only its id, role
  // and status are read, and its changed mark stays 0; any other gets its
  // changed mark 1.
  std::vector<TGroupInfo> groups;
  bool details = false;  // some record with a version has a non-empty "entrytime"
};

TGroupUpdatePage ReadGroupUpdatePage(const std::string& text);
// Its two readers: the one-pass reader of plain JSON, false (with page left
// partly filled) for a text it does not take; and the reader of the
// document the JSON library makes of any text.
bool ReadPlainGroupUpdatePage(const std::string& text, TGroupUpdatePage& page);
TGroupUpdatePage ReadGroupUpdateDocument(const std::string& text);
