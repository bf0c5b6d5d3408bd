// A getdetaillist.do reply read into what storing it uses: the users that
// may be stored and, for the combined detail text, each element written as
// styled JSON. A reply in plain JSON whose elements are objects of texts,
// integers, booleans and nulls (as every user is) is read in one pass
// without building a document; any other text is read through the JSON
// library, with the same result.
#pragma once

#include <string>
#include <vector>

#include "logic/user_detail.h"

// Reads a reply: counts its elements into count, appends each to items
// (styled JSON and a newline, after a "," when items is not empty) and gives
// the users whose "userid" is a decimal number, in order. A reply that is
// not JSON, has a "code" other than 1, a "count" below 1 or no "array" adds
// nothing and gives none. Touches no store, so any thread may run it.
std::vector<TUserDetail> ReadDetailListReply(const std::string& reply, std::string& items, int& count);
// Its two readers: the one-pass reader of plain JSON, false (with items,
// count and users left alone) for a text it does not take; and the reader
// of the document the JSON library makes of any text.
bool ReadPlainDetailListReply(const std::string& reply, std::string& items, int& count,
                              std::vector<TUserDetail>& users);
std::vector<TUserDetail> ReadDetailListDocument(const std::string& reply, std::string& items, int& count);
