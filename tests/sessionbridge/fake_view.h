// A view of the media session that the test fills in (fake_view.cpp stands in for tern's view at
// link time), and the commands the bridge queued to it.
#pragma once

#include <string>
#include <vector>

#include "view.h"

namespace fake {

struct Queued {
    tern::Command command;
    int value;
};

extern tern::Snapshot snapshot;  // its text comes from title and app below
extern std::wstring title, app;
extern std::vector<Queued> queued;
// A change: the snapshot's generation grows, as the worker's does.
void Changed();
tern::View* View();

}  // namespace fake
