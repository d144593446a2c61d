// Connection management of the main window: opening the reader (by the connect button, a known
// arrival or the device selection dialog), identifying it, and closing it again.
#include "app/connection.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "app/blocking_exchange.h"
#include "app/connection_texts.h"
#include "app/delayed_action_queue.h"
#include "app/device_event_notifier.h"
#include "app/tarsel_demo_dlg.h"
#include "link/hid_device.h"
#include "link/hid_enum.h"
#include "link/hid_host_registry.h"
#include "platform/udev_rule.h"
#include "protocol/identification.h"
#include "readers/reader_models.h"

namespace tarsel {

namespace texts = connection_texts;

namespace {

// How a notification names a reader model's IDs: "VID_" or "PID_", four upper-case hex digits.
std::string IdName(const char* prefix, std::uint16_t id) {
    char name[16];
    std::snprintf(name, sizeof name, "%s_%04X", prefix, static_cast<unsigned>(id));
    return name;
}

const char* PickFormat(const LocalizedText& format, UiLanguage language) {
    return format.In(language);
}

bool IsOfType(const HidAttributes& attributes, std::span<const DeviceTypeEntry> types) {
    return std::any_of(types.begin(), types.end(), [&](const DeviceTypeEntry& type) {
        return attributes.vendorId == type.vendorId && attributes.productId == type.productId;
    });
}

}  // namespace

std::vector<DeviceAction> DeviceChangeActions(DeviceEventKind kind, std::string_view name) {
    const DeviceAction action =
        kind == DeviceEventKind::Arrival ? DeviceAction::Connect : DeviceAction::Disconnect;
    std::vector<DeviceAction> actions;
    for (const ReaderModel& model : kReaderModels) {
        if (name.find(IdName("PID", model.productId)) != std::string_view::npos &&
            name.find(IdName("VID", model.vendorId)) != std::string_view::npos) {
            actions.push_back(action);
        }
    }
    return actions;
}

std::vector<std::string> InaccessibleReaderPaths(std::span<const DeviceTypeEntry> types) {
    // Held for the whole walk, so a host swapped meanwhile cannot vanish under it.
    const std::shared_ptr<HidHost> host = CurrentHidHostShared();
    std::vector<std::string> denied;
    for (const std::string& path : host->EnumeratePaths()) {
        const std::optional<HidAttributes> attributes = host->PeekAttributes(path);
        if (!attributes || !IsOfType(*attributes, types)) continue;
        OpenResult opened = host->Open(path);
        if (opened.port) {
            opened.port->Close();
            continue;
        }
        if (opened.error != OpenError::AccessDenied) continue;
        if (std::find(denied.begin(), denied.end(), path) == denied.end()) denied.push_back(path);
    }
    return denied;
}

QString NoReaderAdvice(UiLanguage language, std::span<const DeviceTypeEntry> types) {
    QString advice = Pick(texts::kNoReaderAdvice, language);
    const std::vector<std::string> denied = InaccessibleReaderPaths(types);
    if (denied.empty()) return advice;
    std::string nodes;
    for (const std::string& path : denied) {
        if (!nodes.empty()) nodes += ", ";
        nodes += path;
    }
    const std::string rule = std::string(kUdevRuleDirectory) + '/' + kUdevRuleName;
    advice += Pick(texts::kAccessDenied, language)
                  .arg(QString::fromStdString(nodes), QString::fromStdString(rule),
                       QString::fromLatin1(kUdevRuleApplyCommand));
    return advice;
}

// --- The main window's side ----------------------------------------------------------------------

void CTarselDemoDlg::RegisterDeviceNotifications() {
    deviceActions_ = new DelayedActionQueue(kDeviceSettleTime, this);
    notificationHost_ = CurrentHidHostShared();
    const EventHandle events = notificationHost_->EventDescriptor();
    // A host without events: arrivals and removals are simply not followed.
    if (events == kNoEventHandle) return;
    deviceNotifier_ = WatchEventHandle(events, this, [this] { TakeDeviceEvents(); });
}

void CTarselDemoDlg::TakeDeviceEvents() {
    // The descriptor may wake without an event (a host's own retry timer); then there is none.
    for (const DeviceEvent& event : notificationHost_->TakeDeviceEvents()) {
        OnDeviceChange(event.kind, event.name);
    }
}

bool CTarselDemoDlg::OnDeviceChange(DeviceEventKind kind, const std::string& name) {
    for (const DeviceAction action : DeviceChangeActions(kind, name)) {
        if (action == DeviceAction::Connect) {
            deviceActions_->Post([this] { ConnectReader(); });
        } else {
            // Only the reader that was open when the device left is closed: a removal held back
            // while the device selection dialog was open must not close the reader the user has
            // just opened in it.
            deviceActions_->Post([this, openAtRemoval = deviceHandle_] {
                if (deviceHandle_ == openAtRemoval) DisconnectReader();
            });
        }
    }
    return true;
}

bool CTarselDemoDlg::DeviceChangePending() const {
    return !deviceActions_->IsIdle();
}

void CTarselDemoDlg::ConnectReader() {
    if (IsReaderOpen()) {
        dialogs_->ShowMessageBox(this, Pick(texts::kAlreadyOpen, uiLanguage_),
                                 QString::fromLatin1(texts::kAlreadyOpenCaption),
                                 MessageIcon::Information, MessageButtons::Ok);
        return;
    }

    std::size_t failures = 0;
    QString failureText;
    for (const DeviceTypeEntry& type : deviceTypes_) {
        const std::vector<std::string> paths = HidEnumDevices(
            static_cast<std::int32_t>(type.productId), static_cast<std::int32_t>(type.vendorId));
        if (paths.empty()) {
            ++failures;
            failureText += QString::asprintf(
                PickFormat(texts::kTypeMissingFormat, uiLanguage_), type.name.c_str(),
                static_cast<unsigned>(type.productId), static_cast<unsigned>(type.vendorId));
            continue;
        }
        if (paths.size() == 1) {
            OpenReaderPath(paths.front());
        } else if (pages_.showDeviceSelection) {
            // The dialog opens the reader itself when the user picks one.
            pages_.showDeviceSelection();
        }
        break;
    }

    // The missing types are named only when none was found at all.
    if (failures != deviceTypes_.size()) return;
    failureText += NoReaderAdvice(uiLanguage_, deviceTypes_);
    dialogs_->ShowMessageBox(this, failureText, QString::fromLatin1(texts::kNoReaderCaption),
                             MessageIcon::Error, MessageButtons::Ok);
}

bool CTarselDemoDlg::OpenReaderPath(const std::string& path) {
    OpenError why = OpenError::None;
    // A new connection: nothing another reader (or an earlier opening of this one) sent is
    // shown for it.
    DropHeldFrames();
    ++connection_;
    deviceHandle_ = RunBlockingExchange([&] { return HidOpenPath(path, &why); });
    if (!deviceHandle_) {
        const QString failed = Pick(texts::kOpenFailed, uiLanguage_);
        ShowFailure(failed);
        // Another program has the reader: the cable and the permissions are fine, say what is not.
        const QString boxText = why == OpenError::InUse ? failed + QStringLiteral("\r\n") +
                                                              Pick(texts::kInUse, uiLanguage_)
                                                        : failed;
        dialogs_->ShowMessageBox(this, boxText, Pick(texts::kErrorCaption, uiLanguage_),
                                 MessageIcon::Error, MessageButtons::Ok);
        SetTitle(Pick(texts::kTitleOpenFailed, uiLanguage_));
        return false;
    }
    SetTitle(Pick(texts::kTitleOpened, uiLanguage_));
    ShowSuccess(Pick(texts::kOpened, uiLanguage_));
    IdentifyReader();
    // Whatever the identification gave: the reader is open.
    StartListenWorker();
    return true;
}

void CTarselDemoDlg::IdentifyReader() {
    std::array<std::uint8_t, kIdentificationTextSize> info{};
    if (RunBlockingExchange([&] { return CMD_GET_READER_INFO(deviceHandle_, info); }) ==
        RESULT_OK) {
        // The reader's bytes, each shown as one character: nothing dropped or replaced, as a
        // UTF-8 reading would do with a byte of another code page.
        const auto* text = reinterpret_cast<const char*>(info.data());
        ShowSuccess(QString::fromLatin1(text, static_cast<qsizetype>(strnlen(text, info.size()))));
    } else {
        ShowFailure(Pick(texts::kReaderInfoFailed, uiLanguage_));
    }

    std::uint8_t idHigh = 0;
    std::uint8_t idLow = 0;
    const Result idRead = RunBlockingExchange([&] {
        return CMD_GET_DEVICE_ID(deviceHandle_, &idHigh, &idLow, kConnectDeviceIdTimeoutMs);
    });
    if (idRead == RESULT_OK) {
        SetHardwareIdText(QString::asprintf("%02X%02X", idHigh, idLow));
        readerDeviceId_ = static_cast<std::uint16_t>(idHigh << 8 | idLow);
    } else {
        // The hardware ID keeps whatever it showed.
        ShowFailure(Pick(texts::kDeviceIdFailed, uiLanguage_));
        readerDeviceId_.reset();
    }
    Q_EMIT ReaderIdentified();
}

void CTarselDemoDlg::DisconnectReader() {
    if (!IsReaderOpen()) return;
    StopListenWorker();
    if (!IsReaderOpen()) return;
    // Closes the port for the stopped worker's copy as well. The title and the hardware ID
    // stay as they are. What commands met and held for this connection is never shown now.
    deviceHandle_.Close();
    DropHeldFrames();
    ShowSuccess(Pick(texts::kDisconnected, uiLanguage_));
}

}  // namespace tarsel
