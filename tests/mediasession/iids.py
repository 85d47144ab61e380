#!/usr/bin/env python3
"""Recomputes the media session header's parameterized IIDs from their signatures.

Each instantiation's IID is a version 5 UUID over its signature in the Windows Runtime's namespace.
The signatures are built here from the header's own base identifiers, so a wrong base IID, a wrong
instantiation or a slip in a constant's bytes all show; the published values are checked as well.
"""

import re
import sys
import uuid

NAMESPACE = uuid.UUID("11f47ad5-7b73-42c0-abae-878b1e16adee")

GUID = re.compile(
    r"constexpr GUID (\w+)\s*=\s*\{\s*0x([0-9a-f]{8}),\s*0x([0-9a-f]{4}),\s*0x([0-9a-f]{4}),\s*"
    r"\{((?:\s*0x[0-9a-f]{2},?){8})\s*\}\s*\};")

CONTROL = "Windows.Media.Control.GlobalSystemMediaTransportControlsSession"

# (constant, generic, argument), the argument as a signature with {NAME} for a header constant.
INSTANTIATIONS = [
    ("IID_IAsyncOperation_SessionManager", "PIID_IAsyncOperation",
     "rc(" + CONTROL + "Manager;{IID_ISessionManager})"),
    ("IID_AsyncOperationCompletedHandler_SessionManager", "PIID_AsyncOperationCompletedHandler",
     "rc(" + CONTROL + "Manager;{IID_ISessionManager})"),
    ("IID_IAsyncOperation_MediaProperties", "PIID_IAsyncOperation",
     "rc(" + CONTROL + "MediaProperties;{IID_IMediaProperties})"),
    ("IID_AsyncOperationCompletedHandler_MediaProperties", "PIID_AsyncOperationCompletedHandler",
     "rc(" + CONTROL + "MediaProperties;{IID_IMediaProperties})"),
    ("IID_IAsyncOperation_Boolean", "PIID_IAsyncOperation", "b1"),
    ("IID_AsyncOperationCompletedHandler_Boolean", "PIID_AsyncOperationCompletedHandler", "b1"),
    ("IID_IVectorView_Session", "PIID_IVectorView", "rc(" + CONTROL + ";{IID_ISession})"),
    ("IID_IReference_AutoRepeatMode", "PIID_IReference", "enum(Windows.Media.MediaPlaybackAutoRepeatMode;i4)"),
    ("IID_IReference_PlaybackType", "PIID_IReference", "enum(Windows.Media.MediaPlaybackType;i4)"),
    ("IID_IReference_Boolean", "PIID_IReference", "b1"),
    ("IID_IReference_Double", "PIID_IReference", "f8"),
    ("IID_CurrentSessionChangedHandler", "PIID_TypedEventHandler",
     "rc(" + CONTROL + "Manager;{IID_ISessionManager});"
     "rc(Windows.Media.Control.CurrentSessionChangedEventArgs;{IID_CurrentSessionChangedEventArgs})"),
    ("IID_TimelinePropertiesChangedHandler", "PIID_TypedEventHandler",
     "rc(" + CONTROL + ";{IID_ISession});"
     "rc(Windows.Media.Control.TimelinePropertiesChangedEventArgs;{IID_TimelinePropertiesChangedEventArgs})"),
    ("IID_PlaybackInfoChangedHandler", "PIID_TypedEventHandler",
     "rc(" + CONTROL + ";{IID_ISession});"
     "rc(Windows.Media.Control.PlaybackInfoChangedEventArgs;{IID_PlaybackInfoChangedEventArgs})"),
    ("IID_MediaPropertiesChangedHandler", "PIID_TypedEventHandler",
     "rc(" + CONTROL + ";{IID_ISession});"
     "rc(Windows.Media.Control.MediaPropertiesChangedEventArgs;{IID_MediaPropertiesChangedEventArgs})"),
]

# The values Windows publishes, as a second check of the algorithm and of the base identifiers.
PUBLISHED = {
    "IID_IAsyncOperation_SessionManager": "3eec115e-7346-5c27-8c5f-da78514a277b",
    "IID_AsyncOperationCompletedHandler_SessionManager": "10f0074e-923d-5510-8f4a-dde37754ca0e",
    "IID_IAsyncOperation_MediaProperties": "b185e6f3-e0d8-51cb-913f-c98d48c93c46",
    "IID_AsyncOperationCompletedHandler_MediaProperties": "84593a3d-951a-55b6-8353-5205e577797b",
    "IID_IAsyncOperation_Boolean": "cdb5efb3-5788-509d-9be1-71ccb8a3362a",
    "IID_AsyncOperationCompletedHandler_Boolean": "c1d3d1a2-ae17-5a5f-b5a2-bdcc8844889a",
    "IID_IVectorView_Session": "9b2672da-5088-5a1d-acd9-a3fc5ef1cfa4",
    "IID_IReference_AutoRepeatMode": "50a7f41f-58d5-5c4d-9475-8dd1acd65836",
    "IID_IReference_PlaybackType": "e289f7d8-6ba7-50ab-9f13-6e4e51d15ca4",
    "IID_IReference_Boolean": "3c00fd60-2950-5939-a21a-2d12c5a01b8a",
    "IID_IReference_Double": "2f2d6c29-5473-5f3e-92e7-96572bb990e2",
    "IID_CurrentSessionChangedHandler": "228bd0ed-1fa2-5e9b-a6ec-42566173103b",
    "IID_TimelinePropertiesChangedHandler": "e8bf62af-fac1-5fff-9053-0bf191ae777e",
    "IID_PlaybackInfoChangedHandler": "2bdf1426-d41f-5896-897f-efc0b0fa7392",
    "IID_MediaPropertiesChangedHandler": "0f2ce2b7-afa7-5ed0-8cb6-8c40cf9b3a5f",
}

# The interfaces' own identifiers, as published.
BASE = {
    "IID_IUnknown": "00000000-0000-0000-c000-000000000046",
    "IID_IInspectable": "af86e2e0-b12d-4c6a-9c5a-d7aa65101e90",
    "IID_IActivationFactory": "00000035-0000-0000-c000-000000000046",
    "IID_IAgileObject": "94ea2b94-e9cc-49e0-c0ff-ee64ca8f5b90",
    "IID_IAsyncInfo": "00000036-0000-0000-c000-000000000046",
    "PIID_IAsyncOperation": "9fc2b0bb-e446-44e2-aa61-9cab8f636af2",
    "PIID_AsyncOperationCompletedHandler": "fcdcf02c-e5d8-4478-915a-4d90b74b83a5",
    "PIID_IVectorView": "bbe1fa4c-b0e3-4583-baef-1f1b2e483e56",
    "PIID_IReference": "61c17706-2d65-11e0-9ae8-d48564015472",
    "PIID_TypedEventHandler": "9de1c534-6ae1-11e0-84e1-18a905bcc53f",
    "IID_CurrentSessionChangedEventArgs": "6969cb39-0bfa-5fe0-8d73-09cc5e5408e1",
    "IID_TimelinePropertiesChangedEventArgs": "29033a2f-c923-5a77-bcaf-055ff415ad32",
    "IID_PlaybackInfoChangedEventArgs": "786756c2-bc0d-50a5-8807-054291fef139",
    "IID_MediaPropertiesChangedEventArgs": "7d3741cb-adf0-5cef-91ba-cfabcdd77678",
    "IID_ISessionManagerStatics": "2050c4ee-11a0-57de-aed7-c97c70338245",
    "IID_ISessionManager": "cace8eac-e86e-504a-ab31-5ff8ff1bce49",
    "IID_ISession": "7148c835-9b14-5ae2-ab85-dc9b1c14e1a8",
    "IID_IMediaProperties": "68856cf6-adb4-54b2-ac16-05837907acb6",
    "IID_IPlaybackInfo": "94b4b6cf-e8ba-51ad-87a7-c10ade106127",
    "IID_IPlaybackControls": "6501a3e6-bc7a-503a-bb1b-68f158f3fb03",
    "IID_ITimelineProperties": "ede34136-6f25-588d-8ecf-ea5b6735aaa5",
}


def header_guids(text):
    guids = {}
    for name, d1, d2, d3, d4 in GUID.findall(text):
        tail = "".join(b[2:] for b in re.findall(r"0x[0-9a-f]{2}", d4))
        guids[name] = str(uuid.UUID(d1 + d2 + d3 + tail))
    return guids


def signature(guids, generic, argument):
    arg = re.sub(r"\{(\w+)\}", lambda m: "{" + guids[m.group(1)] + "}", argument)
    return "pinterface({" + guids[generic] + "};" + arg + ")"


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: iids.py players/tern/media_session.h")
    with open(sys.argv[1], encoding="utf-8") as f:
        guids = header_guids(f.read())
    failures = []
    # The algorithm itself, on the published check value of IReference<Int32>.
    check = str(uuid.uuid5(NAMESPACE, "pinterface({61c17706-2d65-11e0-9ae8-d48564015472};i4)"))
    if check != "548cefbd-bc8a-5fa0-8df2-957440fc8bf4":
        failures.append("the algorithm gives " + check + " for IReference<Int32>")
    for name, value in BASE.items():
        if guids.get(name) != value:
            failures.append(f"{name}: header {guids.get(name)}, published {value}")
    unknown = set(guids) - set(BASE) - set(PUBLISHED)
    if unknown:
        failures.append("not checked: " + ", ".join(sorted(unknown)))
    for name, generic, argument in INSTANTIATIONS:
        if name not in guids:
            failures.append(name + " is not in the header")
            continue
        sig = signature(guids, generic, argument)
        computed = str(uuid.uuid5(NAMESPACE, sig))
        if computed != guids[name]:
            failures.append(f"{name}: header {guids[name]}, {sig} gives {computed}")
        if computed != PUBLISHED[name]:
            failures.append(f"{name}: {sig} gives {computed}, published {PUBLISHED[name]}")
    for failure in failures:
        print(failure)
    print(f"{len(BASE)} identifiers and {len(INSTANTIATIONS)} instantiations checked, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
