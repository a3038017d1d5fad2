// pjsua's account-level callbacks: incoming calls, registration results and
// SIP MESSAGE traffic, delivered to the accounts' listeners on the GUI thread.
#include "AccountRegistry.h"
#include "Logger.h"
#include "PjsuaHandlers.h"
#include "PjsuaText.h"
#include "SipAccountListener.h"
#include "SipCall.h"

namespace orbivoice {

namespace {

const char* const kTag = "SipAccount";

} // namespace

void onIncomingCall(pjsua_acc_id accId, pjsua_call_id callId, pjsip_rx_data*)
{
    Logger& log = Logger::instance();
    log.info(kTag, ">>> on_incoming_call FIRED: acc_id=" + std::to_string(accId) + " call_id=" + std::to_string(callId));

    // With no matching account the call is still registered and rung below; only the listener
    // notification is skipped.
    const std::shared_ptr<AccountShared> account = accountRegistry::find(accId);
    if (!account)
        log.error(kTag, ">>> No account found for acc_id=" + std::to_string(accId));

    std::string remoteUri;
    std::string remoteContact;
    pjsua_call_info info;
    // If the call info cannot be read, both strings stay empty and are passed on empty.
    if (pjsua_call_get_info(callId, &info) == PJ_SUCCESS) {
        remoteUri = toString(info.remote_info);
        remoteContact = toString(info.remote_contact);
    }
    log.info(kTag, "Incoming call: id=" + std::to_string(callId) + " from=" + remoteUri);

    SipCall::registerIncoming(callId, remoteUri, remoteContact);

    pjsua_call_setting setting;
    pjsua_call_setting_default(&setting);
    // One audio stream, one video stream and no text stream for the call answered here.
    setting.aud_cnt = 1;
    setting.vid_cnt = 1;
    setting.txt_cnt = 0;
    // 180 Ringing only: this handler never sends a final response.
    pjsua_call_answer2(callId, &setting, 180, nullptr, nullptr);

    if (account) {
        // The lambda captures copies of the strings, so the listener, run later on the GUI thread,
        // does not depend on this callback's locals.
        postAccountEvent(account, [callId, remoteUri, remoteContact](SipAccountListener& listener) {
            listener.onIncomingCall(callId, remoteUri, remoteContact);
        });
    }
}

void onRegState2(pjsua_acc_id accId, pjsua_reg_info* info)
{
    const std::shared_ptr<AccountShared> account = accountRegistry::find(accId);
    // Registration results for an account not in the registry are dropped without a log line.
    if (!account)
        return;

    int code = 0;
    std::string reason;
    // Without cbparam the listener receives code 0 and an empty reason.
    if (info && info->cbparam) {
        code = info->cbparam->code;
        reason = toString(info->cbparam->reason);
    }
    Logger::instance().info(kTag, "Registration: " + std::to_string(code) + " " + reason);

    postAccountEvent(account, [code, reason](SipAccountListener& listener) {
        listener.onRegistrationState(code, reason);
    });
}

void onPager(pjsua_call_id, const pj_str_t* from, const pj_str_t* to, const pj_str_t*, const pj_str_t*,
             const pj_str_t* body)
{
    const std::string sender = toString(from);
    const std::string recipient = toString(to);
    const std::string text = toString(body);
    Logger::instance().info(kTag, "Incoming message from=" + sender + " bodyLen=" + std::to_string(text.size()));

    // A MESSAGE is not matched to an account: each registered account's listener gets it, so with
    // two accounts the text is reported twice.
    for (const std::shared_ptr<AccountShared>& account : accountRegistry::all()) {
        postAccountEvent(account, [sender, recipient, text](SipAccountListener& listener) {
            listener.onInstantMessage(sender, recipient, text);
        });
    }
}

void onPagerStatus(pjsua_call_id, const pj_str_t* to, const pj_str_t* body, void*, pjsip_status_code status,
                   const pj_str_t*)
{
    const std::string recipient = toString(to);
    const std::string text = toString(body);
    // pjsip's status enum carries the SIP response code, so PJSIP_SC_OK becomes 200.
    const int code = static_cast<int>(status);
    Logger::instance().info(kTag, "Message status: to=" + recipient + " status=" + std::to_string(code));

    // Like incoming messages, each status goes to every account's listener.
    for (const std::shared_ptr<AccountShared>& account : accountRegistry::all()) {
        postAccountEvent(account, [recipient, text, code](SipAccountListener& listener) {
            listener.onMessageStatus(recipient, text, code);
        });
    }
}

} // namespace orbivoice
