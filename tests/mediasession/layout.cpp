// Compiles the media session header with the drivers' flags, so that its layout checks run in both
// widths even where no driver includes it yet.
#include "media_session.h"

namespace {
// One call through a generic's vtable, to instantiate the templates.
[[maybe_unused]] HRESULT StatusOf(msc::IAsyncOperation<msc::Boolean>* operation, msc::AsyncStatus* status) {
    msc::IAsyncInfo* info = nullptr;
    HRESULT hr = msc::QueryInterface(operation, msc::IID_IAsyncInfo, &info);
    if (FAILED(hr)) return hr;
    hr = info->lpVtbl->get_Status(info, status);
    msc::Release(info);
    return hr;
}
}  // namespace
