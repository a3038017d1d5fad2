#include "SrtpCryptoContext.h"

#include "Logger.h"

#if ORBIVOICE_SRTP_USES_NSS
#include <nss.h>
#include <prerror.h>
#endif

#include <string>

namespace orbivoice {

#if ORBIVOICE_SRTP_USES_NSS

namespace {

// The flags libsrtp's own contexts use (no certificate or module database,
// nothing written): NSS shares one start among contexts of the same kind.
constexpr PRUint32 kSrtpContextFlags = NSS_INIT_READONLY | NSS_INIT_NOCERTDB | NSS_INIT_NOMODDB | NSS_INIT_FORCEOPEN
                                       | NSS_INIT_OPTIMIZESPACE;

} // namespace

SrtpCryptoContext::SrtpCryptoContext()
    : context_(NSS_InitContext("", "", "", "", nullptr, kSrtpContextFlags))
{
    if (!context_) {
        const PRErrorCode error = PR_GetError();
        const char* name = PR_ErrorToName(error);
        Logger::instance().warning("SipEngine", "NSS did not start for SRTP (" + std::string(name ? name : "?")
                                                    + ", " + std::to_string(error)
                                                    + "): libsrtp starts it for each cipher");
    }
}

SrtpCryptoContext::~SrtpCryptoContext()
{
    if (context_)
        NSS_ShutdownContext(static_cast<NSSInitContext*>(context_));
}

#else

SrtpCryptoContext::SrtpCryptoContext() = default;
SrtpCryptoContext::~SrtpCryptoContext() = default;

#endif

} // namespace orbivoice
