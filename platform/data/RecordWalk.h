#pragma once
// Walks that edit the records they visit. A post puts the edited record where its new values
// belong in an indexed view (and takes it out of a filtered one), and the cursor goes with it: a
// walk by Next then skips the records it passed over, meets others again, and one that keeps
// moving its record never ends. These walks name the records of the view first and go to each
// by bookmark.
#include <vector>

#include "platform/data/ClientDataSet.h"

namespace data {

// The records of the view from the first to the last, as it stands now; the cursor ends past the
// last record.
inline std::vector<Bookmark> ViewBookmarks(ClientDataSet &ds) {
  std::vector<Bookmark> marks;
  marks.reserve(size_t(ds.RecordCount()));
  for (ds.First(); !ds.Eof(); ds.Next()) marks.push_back(ds.GetBookmark());
  return marks;
}

// Calls visit once on every record of the view, in the view's order when the walk began, with the
// record current. A record that an earlier visit took out of the view is not visited.
template <class Visit>
void ForEachRecord(ClientDataSet &ds, Visit &&visit) {
  for (const Bookmark &b : ViewBookmarks(ds)) {
    if (!ds.BookmarkValid(b)) continue;
    ds.GotoBookmark(b);
    visit();
  }
}

}  // namespace data
