/*
 * Attaches the adapter's observer to the run for the adapter's lifetime, detaching it on
 * destruction.
 */
#include "gui/items/PublishRunAdapter.h"

namespace vistrel {

TPublishRunAdapter::TPublishRunAdapter(TPublishRun& run, QObject* parent)
    : QObject(parent), FRun(run) {
  FRun.SetObserver(&FObserver);
}

TPublishRunAdapter::~TPublishRunAdapter() { FRun.SetObserver(nullptr); }

}  // namespace vistrel
