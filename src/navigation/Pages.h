// A list longer than its screen, shown a page at a time. Pure; any thread.
#pragma once

#include <algorithm>

namespace mesarion::navigation {

struct Page {
  int first = 0;      // index of the first item shown
  int count = 0;      // items shown
  int index = 0;      // the page shown, from 0
  bool more = false;  // other pages exist
};

// The page `requested` of `total` items, `perPage` to a page (0 or less: all on
// one). A page past the last, or below 0, is the first again, so that the
// "more" target turns round to the start.
inline Page pageOf(int total, int perPage, int requested) {
  Page page;
  total = std::max(total, 0);
  if (perPage <= 0 || total <= perPage) {
    page.count = total;
    return page;
  }
  page.more = true;
  const int pages = (total + perPage - 1) / perPage;
  page.index = requested >= 0 && requested < pages ? requested : 0;
  page.first = page.index * perPage;
  page.count = std::min(perPage, total - page.first);
  return page;
}

}  // namespace mesarion::navigation
