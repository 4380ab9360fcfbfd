#include "analysis/links/uri_parsing.h"

#include "analysis/links/top_level_domains.h"

#include <gtest/gtest.h>

namespace brimwarden::analysis {
namespace {

using tackle::wstring;
using tackle::wstring_view;

struct text_case {
    const char* label;
    wstring_view text;
    wstring_view expected;
};

const text_case prefix_cases[] = {
    {"all at once", u"http://user:word@example.com:80/x", u"example.com/x"},
    {"both schemes in this order", u"http:https://a.b", u"a.b"},
    {"not in the other", u"https:http://a.b", u"http://a.b"},
    {"any number of slashes", u"http:////a.b", u"a.b"},
    {"slashes without scheme stay", u"//a.b", u"//a.b"},
    {"capitals are no scheme", u"HTTP://a.b/", u"HTTP://a.b/"},
    {"mail address", u"someone@example.com/x", u""},
    {"mail address without end", u"someone@example.com", u""},
    {"no @ at all", u"www.example.com", u"www.example.com"},
    {"user without an end", u"http://u@a.b", u"a.b"},
    {"only the first @", u"http://u@v@a.b", u"v@a.b"},
    {"@ in the path", u"http://a.b/u@c", u"a.b/u@c"},
    {"@ in the query", u"www.a.b?u@c", u"www.a.b?u@c"},
    {"port in front of a query", u"http://a.b:8080?x", u"a.b?x"},
    {"port at the very end", u"http://a.b:80", u"a.b:80"},
    {"no digits", u"http://a.b:/x", u"a.b:/x"},
    {"only the first colon", u"http://a.b:x:80/", u"a.b:x:80/"},
    {"digits anywhere", u"www.a.b/x:12y", u"www.a.b/xy"},
    {"nothing left", u"http://", u""},
};

TEST(strip_uri_prefix, leaves_host_and_path) {
    for (const auto& c : prefix_cases) {
        SCOPED_TRACE(c.label);
        wstring scratch;
        EXPECT_EQ(strip_uri_prefix(c.text, scratch), c.expected);
    }
}

const text_case escape_cases[] = {
    {"none", u"A.b\u00C4", u"a.b\u00C4"},
    {"one byte", u"%41%6a%6A", u"ajj"},
    {"once only", u"%2541", u"%41"},
    {"a doubled sign", u"%%41", u"%41"},
    {"three signs", u"%%%41", u"%a"},
    {"at the end", u"a%", u"a%"},
    {"too short", u"a%4", u"a%4"},
    {"no digits", u"%zz%41", u"%zza"},
    {"a sign inside a broken one", u"%a%41", u"%aa"},
    {"a unit", u"%u0041%U0062", u"ab"},
    {"its low byte is signed", u"%u00e9", u"\uFFE9"},
    {"also where a byte borrows", u"%u0180", u"\u0080"},
    {"unit with a bad digit", u"%u00g1%41", u"%u00g1a"},
    {"too short a unit ends it all", u"%41%u%41", u"a%u%41"},
    {"four bytes are enough, of whatever units", u"%u\u00e9%41", u"%u\u00e9a"},
    {"half a surrogate pair", u"%ud801", u"\uFFFD"},
    {"UTF-8 of two bytes", u"%c3%a9", u"\u00E9"},
    {"of four", u"%F0%9F%98%80", u"\U0001F600"},
    {"a byte that is none", u"a%ffb",
     u"a\uFFFD"
     u"b"},
    {"a byte in front of a whole one", u"%c3\u00e9", u"\uFFFD\u00e9"},
    {"a lone surrogate without escape", u"a\xD800", u"a\uFFFD"},
};

TEST(decode_uri_escapes, resolves_each_once) {
    for (const auto& c : escape_cases) {
        SCOPED_TRACE(c.label);
        wstring scratch;
        EXPECT_EQ(decode_uri_escapes(c.text, scratch), c.expected);
    }
}

struct host_case {
    const char* label;
    bool strict_host;
    wstring_view text;
    wstring_view expected;
};

const host_case host_cases[] = {
    {"as it is", true, u"www.ex-ample1.com/a b/c", u"www.ex-ample1.com/a b/c"},
    {"query", true, u"a.b?c/d", u"a.b"},
    {"fragment in the path", true, u"a.b/c#d/e", u"a.b/c"},
    {"semicolon in the path", true, u"a.b/c/d;e/f", u"a.b/c/d"},
    {"plus ends the host", false, u"a.b+c/d", u"a.b"},
    {"and not the path", false, u"a.b/c+d", u"a.b/c+d"},
    {"strange unit, strict", true, u"a.b[.c/d", u"a.b"},
    {"strange unit", false, u"a.b[.c/d", u"a.b.c/d"},
    {"letters of any script", true, u"\u00e4.\u0431\u0661/x", u"\u00e4.\u0431\u0661/x"},
    {"empty pieces", true, u"//a.b///c//", u"a.b/c"},
    {"spaces become blanks", true, u"a.b/ \tc\t\td ", u"a.b/c  d"},
    {"blanks between segments stay", true, u"a.b/c /d", u"a.b/c /d"},
    {"controls go", true, u"a.b/\u0001\u0002/c\u0001d", u"a.b/cd"},
    {"a path in the place of the host", false, u":/www.a.b/c", u"/www.a.b/c"},
    {"not if strict", true, u":/www.a.b/c", u""},
};

TEST(extract_host_and_path, cleans_both) {
    for (const auto& c : host_cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(extract_host_and_path(c.text, c.strict_host), c.expected);
    }
}

const wstring label_63(63, u'l');
const wstring label_64(64, u'l');
const wstring segment_24(24, u's');
const wstring segment_25(25, u's');

struct value_case {
    const char* label;
    wstring text;
    wstring expected; // empty if there is none
};

const value_case value_cases[] = {
    {"labels and segments", u"www.example.com/a b/c", u"com.example.www/a b/c"},
    {"five in all", u"www.example.com/1/2/3", u"com.example.www/1/2"},
    {"six labels", u"f.e.d.c.b.com/x", u"com.b.c.d.e"},
    {"one label", u"com/x/y", u""},
    {"empty labels", u".example..com.", u"com.example"},
    {"no top-level domain", u"www.example", u""},
    {"one in capitals", u"example.COM", u""},
    {"a long one", u"a.xn--hgbk6aj7f53bba", u"xn--hgbk6aj7f53bba.a"},
    {"label of 63", u"x." + label_63 + u".com", u"com." + label_63 + u".x"},
    {"label of 64", u"x." + label_64 + u".b.com", u"com.b"},
    {"label of 64, nothing in front", label_64 + u".com", u""},
    {"behind a label of 64 the path goes on", label_64 + u".b.com/x", u"com.b/x"},
    {"segment of 24", u"b.com/" + segment_24 + u"/x", u"com.b/" + segment_24 + u"/x"},
    {"segment of 25", u"b.com/" + segment_25 + u"/x", u"com.b"},
    {"dotted quad", u"192.0.2.1/a/b", u"192.0.2.1/a"},
    {"hexadecimal and octal", u"0xc0.0000.02.1", u"192.0.2.1"},
    {"three numbers", u"192.0.513", u""},
    {"four labels and no number", u"1.2.3.256", u""},
    {"empty label in a quad", u"1.2..3.4", u""},
    {"all ones", u"255.255.255.255", u""},
    {"path in the place of the host", u"/b.com/x", u"com.b/x"},
    {"nothing", u"", u""},
    {"only slashes", u"//", u""},
    {"only dots", u"...", u""},
};

TEST(reverse_domain, makes_the_value) {
    for (const auto& c : value_cases) {
        SCOPED_TRACE(c.label);
        wstring value;
        EXPECT_EQ(reverse_domain(c.text, value), !c.expected.empty());
        if (!c.expected.empty()) {
            EXPECT_EQ(value, c.expected);
        }
    }
}

TEST(find_uri_start, finds_the_first_of_three) {
    EXPECT_EQ(find_uri_start(u"httpwww.https:http:", 0), 4U);
    EXPECT_EQ(find_uri_start(u"httpwww.https:http:", 5), 8U);
    EXPECT_EQ(find_uri_start(u"httpwww.https:http:", 9), 14U);
    EXPECT_EQ(find_uri_start(u"http https ftp: www HTTP: http", 0), wstring_view::npos);
    EXPECT_EQ(find_uri_start(u"http: with.full.stops:and colons: before the second https:", 1), 52U);
    EXPECT_EQ(find_uri_start(u"wwwhttp.www:https.wwww.", 0), 19U);
}

TEST(is_top_level_domain, knows_its_table) {
    for (const wstring_view label : {u"ac", u"zw", u"com", u"museum", u"xn--0zwm56d", u"xn--zckzah"})
        EXPECT_TRUE(is_top_level_domain(label));
    for (const wstring_view label :
         {u"", u"a", u"aa", u"zz", u"Ac", u"\u0430c", u"co.", u"example", u"xn--zckzai", u"app"})
        EXPECT_FALSE(is_top_level_domain(label));
}

} // namespace
} // namespace brimwarden::analysis
