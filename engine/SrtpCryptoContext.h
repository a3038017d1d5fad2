#pragma once

namespace orbivoice {

// Keeps the crypto library under libsrtp started while the SIP stack runs.
//
// libsrtp as Debian builds it does its ciphers with NSS, and every cipher it
// makes starts NSS for itself (NSS_InitContext) and stops it when the cipher
// goes. With no other NSS user in the process each of those is a whole start
// and stop of NSS, its crypto module loaded and unloaded again: libsrtp's
// self-tests at pjsua's start make more than a dozen (20-30 ms on the GUI
// thread before the window can open), and every SRTP session of a call a few
// more (about 1 ms each). While one context of our own is open they only
// count references.
//
// Open it before pjsua_init (which starts libsrtp) and close it after
// pjsua_destroy (which stops it). Where libsrtp uses another crypto library
// this does nothing. Should NSS not start, libsrtp starts it per cipher, as
// it would without us.
class SrtpCryptoContext {
public:
    SrtpCryptoContext();
    ~SrtpCryptoContext();

    SrtpCryptoContext(const SrtpCryptoContext&) = delete;
    SrtpCryptoContext& operator=(const SrtpCryptoContext&) = delete;

private:
    void* context_ = nullptr;
};

} // namespace orbivoice
