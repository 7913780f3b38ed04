/*
 * Tests the checks on argument counts, array facts, page geometry and result size, then the
 * helpers that give exceptions an identifier and a message. The table-driven tests compare the
 * verdict of each case with the expected one, and those that report errors start from a cleared
 * call_error and compare its identifier too. An empty id in a table means the call is accepted and
 * the error's id must still be unset.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/call_checks.h"
#include "common/call_error.h"

static const module_ids test_ids = WARP_MODULE_IDS("testwarp", "badValue");

// A null id, the state of an error nobody has set, becomes an empty string, because building a
// std::string from a null pointer is undefined.
static std::string id_of(const call_error& error)
{
    return error.id == nullptr ? "" : error.id;
}

TEST(CallChecks, IdentifiersCarryTheModuleName)
{
    EXPECT_STREQ(test_ids.nargin, "testwarp:nargin");
    EXPECT_STREQ(test_ids.nargout, "testwarp:nargout");
    EXPECT_STREQ(test_ids.bad_image, "testwarp:badImage");
    // The parameter's identifier alone takes its ending from the macro's second argument; the
    // others have fixed endings.
    EXPECT_STREQ(test_ids.bad_parameter, "testwarp:badValue");
    EXPECT_STREQ(test_ids.too_large, "testwarp:tooLarge");
    EXPECT_STREQ(test_ids.out_of_memory, "testwarp:outOfMemory");
    EXPECT_STREQ(test_ids.internal, "testwarp:internal");
}

TEST(CallChecks, ArgumentCounts)
{
    struct count_case {
        int nlhs;
        int nrhs;
        const char* id;
    };
    // No output is accepted as well as one, since the host passes nlhs = 0 for a call whose result
    // is not assigned. The last row has both counts wrong and expects nargin, which fixes the
    // order of the two checks: inputs before outputs.
    const count_case cases[] = {
        {0, 2, ""},
        {1, 2, ""},
        {1, 0, "testwarp:nargin"},
        {1, 1, "testwarp:nargin"},
        {1, 3, "testwarp:nargin"},
        {2, 2, "testwarp:nargout"},
        {2, 1, "testwarp:nargin"},
    };
    for (const count_case& c : cases) {
        call_error error = {nullptr, {0}};
        // The expected verdict comes from the id itself: an empty string starts with its
        // terminator, so *c.id == 0 means accepted.
        EXPECT_EQ(check_counts(c.nlhs, c.nrhs, 2, false, test_ids, "F(A, B)", &error), *c.id == 0);
        EXPECT_EQ(id_of(error), c.id) << c.nlhs << " outputs, " << c.nrhs << " inputs";
    }
}

TEST(CallChecks, ArgumentCountsWithOptions)
{
    // Only fewer than two inputs is a wrong count; trailing ones are options.
    struct count_case {
        int nlhs;
        int nrhs;
        const char* id;
    };
    // Taking options lifts the upper limit on inputs but not the one on outputs, as the last row
    // shows.
    const count_case cases[] = {
        {1, 0, "testwarp:nargin"},
        {1, 1, "testwarp:nargin"},
        {1, 2, ""},
        {1, 3, ""},
        {0, 6, ""},
        {2, 3, "testwarp:nargout"},
    };
    for (const count_case& c : cases) {
        call_error error = {nullptr, {0}};
        EXPECT_EQ(check_counts(c.nlhs, c.nrhs, 2, true, test_ids, "F(A, B, ...)", &error), *c.id == 0);
        EXPECT_EQ(id_of(error), c.id) << c.nlhs << " outputs, " << c.nrhs << " inputs";
    }
    call_error error = {nullptr, {0}};
    check_counts(1, 1, 2, true, test_ids, "F(A, B, ...)", &error);
    EXPECT_NE(std::strstr(error.message, "at least two inputs"), nullptr) << error.message;
}

TEST(CallChecks, ArgumentCountsWithThreeFixedInputs)
{
    struct count_case {
        int nrhs;
        bool takes_options;
        const char* id;
        const char* message;
    };
    // The wording follows takes_options, "at least" with options and "exactly" without. The
    // expected count is spelled out as a word while the count received is in digits.
    const count_case cases[] = {
        {2, true, "testwarp:nargin", "expects at least three inputs, F(A, B, C); got 2"},
        {3, true, "", ""},
        {5, true, "", ""},
        {4, false, "testwarp:nargin", "expects exactly three inputs, F(A, B, C); got 4"},
    };
    for (const count_case& c : cases) {
        call_error error = {nullptr, {0}};
        EXPECT_EQ(check_counts(1, c.nrhs, 3, c.takes_options, test_ids, "F(A, B, C)", &error),
            *c.id == 0);
        EXPECT_EQ(id_of(error), c.id) << c.nrhs << " inputs";
        if (*c.id != 0) {
            EXPECT_STREQ(error.message, c.message);
        }
    }
}

TEST(CallChecks, ImageAndParameterFacts)
{
    struct facts_case {
        array_facts facts;
        bool image_ok;
        bool parameter_ok;
    };
    // The second and third facts mark complex and sparse arrays, and the last is the element
    // count. The count matters to the parameter alone: an empty array or one of 12 elements is a
    // valid image but not a valid scalar.
    const facts_case cases[] = {
        {{true, false, false, 1}, true, true},
        {{true, false, false, 12}, true, false},   // not a scalar
        {{true, false, false, 0}, true, false},    // empty
        {{false, false, false, 1}, false, false},  // char, cell, struct, handle
        {{true, true, false, 1}, false, false},    // complex
        {{true, false, true, 1}, false, false},    // sparse
    };
    for (const facts_case& c : cases) {
        call_error error = {nullptr, {0}};
        EXPECT_EQ(check_image(c.facts, test_ids, &error), c.image_ok);
        EXPECT_EQ(id_of(error), c.image_ok ? "" : "testwarp:badImage");
        // Cleared again so that an identifier left by the image check cannot pass for one set by
        // the parameter check.
        error = {nullptr, {0}};
        EXPECT_EQ(check_parameter(c.facts, "value", test_ids, &error), c.parameter_ok);
        EXPECT_EQ(id_of(error), c.parameter_ok ? "" : "testwarp:badValue");
        if (!c.parameter_ok) {
            // Ten characters cover "the value " with its trailing space, so the message must open
            // with the parameter name passed in.
            EXPECT_EQ(std::strncmp(error.message, "the value ", 10), 0) << error.message;
        }
    }
}

TEST(CallChecks, PageGeometry)
{
    struct geometry_case {
        std::vector<int64_t> dims;
        bool fits;
        page_geometry geometry;
    };
    // Dimensions past the second multiply into the page count, so {8, 5, 3, 2} has 3 * 2 = 6
    // pages, and two dimensions alone make one page. A zero elsewhere does not excuse a dimension
    // beyond int32, even though the array then has no elements. The pages are bounded too: 46341 *
    // 46341 = 2147488281 exceeds 2147483647.
    const geometry_case cases[] = {
        {{8, 5}, true, {8, 5, 1}},
        {{8, 5, 3}, true, {8, 5, 3}},
        {{8, 5, 3, 2}, true, {8, 5, 6}},
        {{8, 5, 0}, true, {8, 5, 0}},
        {{0, 0}, true, {0, 0, 1}},
        {{0, 7, 3}, true, {0, 7, 3}},
        {{65535, 32768}, true, {65535, 32768, 1}},  // 2^31 - 32768 elements
        {{65536, 32768}, false, {}},                // 2^31 elements
        {{0, 3000000000}, false, {}},               // no elements, yet too wide
        {{4, 4, 0, 3000000000}, false, {}},
        {{1, 1, 46341, 46341}, false, {}},            // pages beyond int32 elements
        {{2147483647, 0}, true, {2147483647, 0, 1}},  // sides at the limit, no elements
        {{0, 2147483647, 0}, true, {0, 2147483647, 0}},
        {{1, 2147483617}, true, {1, 2147483617, 1}},  // one row, just inside int32
    };
    for (const geometry_case& c : cases) {
        // Starts from values no valid geometry has, so a success that leaves a field unwritten is
        // caught.
        page_geometry geometry = {-1, -1, -1};
        EXPECT_EQ(page_geometry_of(c.dims.data(), c.dims.size(), &geometry), c.fits)
            << ::testing::PrintToString(c.dims);
        if (c.fits) {
            EXPECT_EQ(geometry.rows, c.geometry.rows);
            EXPECT_EQ(geometry.columns, c.geometry.columns);
            EXPECT_EQ(geometry.pages, c.geometry.pages);
        }
    }
    // Hosts with an unsigned size type.
    const size_t unsigned_dims[] = {3, 4, 2};
    page_geometry geometry = {-1, -1, -1};
    // Asserted rather than expected, because the page count below means nothing if the call
    // failed.
    ASSERT_TRUE(page_geometry_of(unsigned_dims, 3, &geometry));
    EXPECT_EQ(geometry.pages, 2);
}

TEST(CallChecks, ResultFits)
{
    // The limit applies to the elements of all pages together: 46340 * 46340 = 2147395600 is
    // within int32, and 1000 * 1000 * 2147 = 2147000000 still is, while 2148 pages go past it. A
    // negative side must be refused in its own right, as its product, -5 here, lies below any
    // upper limit.
    EXPECT_TRUE(result_fits(0, 0, 0));
    EXPECT_TRUE(result_fits(46340, 46340, 1));
    EXPECT_FALSE(result_fits(46341, 46341, 1));
    EXPECT_TRUE(result_fits(1000, 1000, 2147));
    EXPECT_FALSE(result_fits(1000, 1000, 2148));  // each page fits, the array does not
    EXPECT_FALSE(result_fits(-1, 5, 1));
}

TEST(CallError, ExceptionsMapToIdentifiers)
{
    // EXPECT_EQ on C strings compares addresses, so these expect the very pointers held in
    // test_ids. The "x:y" case compares text, since two equal literals need not share an address.
    // That identifier is the caller's own, used for an invalid_argument.
    EXPECT_EQ(exception_id(std::bad_alloc(), test_ids, "x:y"), test_ids.out_of_memory);
    EXPECT_EQ(exception_id(std::length_error("n"), test_ids, "x:y"), test_ids.too_large);
    EXPECT_STREQ(exception_id(std::invalid_argument("a"), test_ids, "x:y"), "x:y");
    EXPECT_EQ(exception_id(std::runtime_error("r"), test_ids, "x:y"), test_ids.internal);
}

// A side limit's text is the whole message; other failures are named by
// their kind, with the exception's text after it.
TEST(CallError, FailuresAreDescribedByTheirKind)
{
    call_error error = {nullptr, {0}};
    // This call and the next pass the same identifier, so the different wording must come from the
    // exception's type.
    describe_failure(side_limit_error("the image has 9 rows"), test_ids.too_large, test_ids, &error);
    EXPECT_STREQ(error.message, "the image has 9 rows");
    describe_failure(std::length_error("n"), test_ids.too_large, test_ids, &error);
    EXPECT_STREQ(error.message, "the result is too large (n)");
    describe_failure(std::bad_alloc(), test_ids.out_of_memory, test_ids, &error);
    // rfind from position 0 tests for a prefix. The rest is left out because the text of
    // std::bad_alloc differs between standard libraries.
    EXPECT_EQ(std::string(error.message).rfind("out of memory (", 0), 0u);
    EXPECT_STREQ(error.id, "testwarp:outOfMemory");
}

TEST(CallError, LongMessageIsCutToTheBuffer)
{
    call_error error = {nullptr, {0}};
    // Must stay longer than the message buffer, or nothing would be cut and the length check below
    // would fail.
    const std::string long_text(1000, 'a');
    set_call_error(&error, test_ids.internal, "%s", long_text.c_str());
    // One byte less than the buffer, leaving room for the terminator that strlen relies on.
    EXPECT_EQ(std::strlen(error.message), sizeof error.message - 1);
    EXPECT_STREQ(error.id, "testwarp:internal");
}
