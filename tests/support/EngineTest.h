#pragma once

#include "AccountConfig.h"
#include "EngineHarness.h"
#include "LogCapture.h"
#include "PjsuaMapping.h"
#include "PjsuaProbe.h"
#include "SipEngine.h"

#include <gtest/gtest.h>
#include <pjsua-lib/pjsua.h>

namespace testsupport {

// A running engine with UDP, TCP and TLS transports, the test CA trusted for
// TLS, and an event pump standing in for the GUI thread. SIP transaction
// timers are shortened so that a silent peer times out in seconds.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { startEngine(trustedCa()); }

    void startEngine(const std::string& caFile)
    {
        shortenSipTimers();
        orbivoice::SipEngine& engine = orbivoice::SipEngine::instance();
        engine.setTlsCaFile(caFile);
        ASSERT_TRUE(engine.initialize("Telvanta/1.1.4"));
        for (orbivoice::Transport type :
             { orbivoice::TransportUdp, orbivoice::TransportTcp, orbivoice::TransportTls })
            ASSERT_TRUE(engine.createTransport(type, 0));
    }
    void TearDown() override
    {
        orbivoice::SipEngine::instance().shutdown();
        if (HasFailure()) {
            for (const LogCapture::Line& line : logs.lines())
                std::fprintf(stderr, "%s\n", line.text.c_str());
        }
    }

    static std::string trustedCa() { return std::string(TELVANTA_TEST_DATA) + "/tls/ca.pem"; }

    // An account at `server` ("127.0.0.1:port").
    static orbivoice::AccountConfig accountConfig(const std::string& server,
                                                  orbivoice::Transport transport = orbivoice::TransportUdp,
                                                  const std::string& password = "secret")
    {
        orbivoice::AccountConfig config;
        config.username = "alice";
        config.password = password;
        config.server = server;
        config.transport = transport;
        return config;
    }

    // The local port of the engine's transport of a type, -1 when it has none.
    static int enginePort(orbivoice::Transport transport)
    {
        pjsip_transport_type_e wanted;
        return orbivoice::toPjsipTransport(transport, wanted) ? transportPort(wanted) : -1;
    }

    EventPump pump;
    LogCapture logs;
};

} // namespace testsupport
