#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "x11_session.hpp"

namespace vostrel::testing {

// A test suite whose tests share one X session (Xvfb and openbox), started before the first
// test of the suite and stopped after the last.
class X11SessionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        session_ = std::make_unique<X11Session>();
        ASSERT_TRUE(session_->start()) << session_->error();
    }
    static void TearDownTestSuite() { session_.reset(); }

    inline static std::unique_ptr<X11Session> session_;
};

}  // namespace vostrel::testing
