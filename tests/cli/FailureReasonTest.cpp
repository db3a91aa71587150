#include <gtest/gtest.h>

#include <set>

#include "cli/FailureReason.h"
#include "crypto/Container.h"

namespace {

TEST(FailureReason, EachResultHasItsOwnWords)
{
    const struct
    {
        TCliCommand Command;
        int64_t Result;
        const char* Words;
    } Cases[] = {
        {ccEncrypt, vykErrNoSource, "not found"},
        {ccDecrypt, vykErrNoSource, "not found"},
        {ccDecrypt, vykErrMagic, "not a container"},
        {ccDecrypt, vykErrTag, "unknown container tag"},
        {ccDecrypt, vykErrTransform, "damaged body"},
        {ccEncrypt, vykErrException, "cannot read or write"},
        {ccDecrypt, vykErrException, "cannot read or write"},
        {ccEncrypt, 0, "empty file"},
        {ccDecrypt, 0, "empty container"},
        {ccDecrypt, -7, "negative size -7"},
        {ccDecrypt, INT64_MIN, "negative size -9223372036854775808"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(std::to_string(Case.Result));
        EXPECT_NE(FailureReason(Case.Command, Case.Result).find(Case.Words), std::string::npos)
            << FailureReason(Case.Command, Case.Result);
    }
}

TEST(FailureReason, ABlockFailureWhileEncryptingIsNotCalledADamagedBody)
{
    EXPECT_EQ(FailureReason(ccEncrypt, vykErrTransform).find("damaged"), std::string::npos);
    std::set<std::string> Distinct;
    for (int64_t Result : {vykErrNoSource, vykErrMagic, vykErrTag, vykErrTransform, vykErrException, int64_t{0}})
        Distinct.insert(FailureReason(ccDecrypt, Result));
    EXPECT_EQ(Distinct.size(), 6u);
}

} // namespace
