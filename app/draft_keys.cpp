// The D keys of the main dialog: drafts of pages by the layout engine on a
// worker thread, the title telling how far they are.
#include <cstdio>
#include <exception>

#include <QString>

#include "app/cveld_dlg.h"
#include "drafting/draft_into_page.h"

namespace veld {

namespace {

QString PageName(int page) { return QStringLiteral("page %1").arg(page + 1); }

}  // namespace

void CVELDDlg::OnDraftKey(bool everyPage) {
  if (drafter_.Busy() || document_.empty()) return;
  std::vector<PageDrafter::Page> pages;
  if (everyPage) {
    // In a job, the pages nobody has marked yet; autosave keeps their drafts.
    if (!job_) return;
    for (int i = 0; i < document_.pageCount(); ++i) {
      if (document_.page(i).regions.empty()) pages.push_back({i, document_.page(i).image, {}});
    }
    if (pages.empty()) {
      TellInTitle(QStringLiteral("every page has regions: nothing to draft"));
      return;
    }
  } else {
    const int page = marker_.PageForKey();
    if (page < 0 || page >= document_.pageCount()) return;
    pages.push_back({page, document_.page(page).image, {}});
  }
  // A job's pages saved as a person left them show its conventions.
  std::vector<PageDrafter::Page> examples;
  if (job_) {
    for (int example : ExamplePages(document_, pages.front().page)) {
      examples.push_back({example, document_.page(example).image,
                          document_.page(example).regions});
    }
  }
  draftedRegions_ = draftSkipped_ = draftFailures_ = 0;
  draftPagesRevision_ = document_.pagesRevision();
  const int count = static_cast<int>(pages.size());
  const auto progress = [this](int index, int count, int page) {
    TellInTitle(count == 1 ? QStringLiteral("drafting %1... (Escape cancels)").arg(PageName(page))
                           : QStringLiteral("drafting %1, %2 of %3... (Escape cancels)")
                                 .arg(PageName(page))
                                 .arg(index + 1)
                                 .arg(count));
  };
  PageDrafter::Calls calls;
  calls.starting = progress;
  calls.drafted = [this](const PageDrafter::Result& result) {
    // Called from the event loop: nothing may escape it.
    try {
      TakeDraft(result);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "veld: the draft of %s was not added: %s\n",
                   PageName(result.page).toLocal8Bit().constData(), e.what());
    }
  };
  calls.finished = [this, count] {
    QString news = QStringLiteral("drafted %1 regions").arg(draftedRegions_);
    if (count > 1) news += QStringLiteral(" on %1 pages").arg(count - draftFailures_);
    if (draftSkipped_ > 0) {
      news += QStringLiteral(", %1 skipped (they overlap regions there)").arg(draftSkipped_);
    }
    if (draftFailures_ > 0) news += QStringLiteral(", %1 pages not drafted").arg(draftFailures_);
    TellInTitle(news);
  };
  progress(0, count, pages.front().page);
  drafter_.Start(std::move(pages), std::move(examples), calls);
}

void CVELDDlg::TakeDraft(const PageDrafter::Result& result) {
  // Pages opened or closed meanwhile: the page drafted may be another now.
  if (document_.pagesRevision() != draftPagesRevision_ || result.page >= document_.pageCount()) {
    CancelDraft();
    return;
  }
  if (!result.status.ok()) {
    ++draftFailures_;
    std::fprintf(stderr, "veld: %s not drafted: %s\n", document_.page(result.page).image.name.c_str(),
                 result.status.reason().c_str());
    return;
  }
  int skipped = 0;
  std::vector<Region> kept =
      RegionsOverlappingNone(result.regions, document_.page(result.page).regions, &skipped);
  draftedRegions_ += static_cast<int>(kept.size());
  draftSkipped_ += skipped;
  document_.AddRegions(result.page, std::move(kept));
  marker_.ShowRegions();
}

bool CVELDDlg::CancelDraft() {
  if (!drafter_.Cancel()) return false;
  TellInTitle(QStringLiteral("drafting cancelled"));
  return true;
}

}  // namespace veld
