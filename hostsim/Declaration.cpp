// parseDeclaration: a small hand-written scanner over the declaration grammar of Declaration.h.
#include "Declaration.h"

#include <cctype>

namespace hostsim {

namespace {

// Turns the text of a method or event declaration into its name, parameters and result type, or
// throws an error saying what is wrong with it. The scanner keeps one position that moves forward
// as tokens are taken; parseDeclaration asks for tokens in grammar order, and an empty name or a
// false answer means that the token isn't there. The scanner refers to the caller's text, which
// must outlive it.
class Scanner {
public:
    explicit Scanner(const std::string& text) : text_(text) {}

    void blanks() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t')) ++at_;
    }
    bool end() {
        blanks();
        return at_ >= text_.size();
    }
    bool take(char c) {
        blanks();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    // A name, or empty when none starts here.
    std::string name() {
        blanks();
        const size_t start = at_;
        if (at_ < text_.size() && std::isalpha(static_cast<unsigned char>(text_[at_]))) {
            ++at_;
            while (at_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[at_])) || text_[at_] == '_')) ++at_;
        }
        return text_.substr(start, at_ - start);
    }
    // The keyword "as", in any case, as a whole word.
    bool as() {
        blanks();
        const size_t start = at_;
        // Reading a whole name first keeps a word such as "assets" from passing as the keyword; on
        // a mismatch the position goes back, so the word can still be read as something else.
        const std::string word = name();
        if (word.size() == 2 && std::tolower(static_cast<unsigned char>(word[0])) == 'a' &&
            std::tolower(static_cast<unsigned char>(word[1])) == 's')
            return true;
        at_ = start;
        return false;
    }
    [[noreturn]] void fail(const std::string& expected) {
        // Blanks are skipped so that the column is that of the offending token: "Run(x as Integer"
        // fails at column 17, found the end.
        blanks();
        std::string found = at_ < text_.size() ? "'" + text_.substr(at_, 12) + "'" : "the end";
        throw DeclarationError("declaration \"" + text_ + "\": expected " + expected + " at column " +
                               std::to_string(at_ + 1) + ", found " + found);
    }
    [[noreturn]] void failWhole(const std::string& what) {
        throw DeclarationError("declaration \"" + text_ + "\": " + what);
    }

private:
    const std::string& text_;
    size_t at_ = 0;
};

}  // namespace

Declaration parseDeclaration(const std::string& text) {
    Scanner s(text);
    Declaration d;
    d.text = text;
    if (s.end()) s.failWhole("empty");
    d.name = s.name();
    if (d.name.empty()) s.fail("the method's or event's name");
    if (s.take('(')) {
        d.parenthesised = true;
        if (!s.take(')')) {
            for (;;) {
                Declaration::Parameter p;
                p.name = s.name();
                if (p.name.empty()) s.fail(d.parameters.empty() ? "a parameter name or ')'" : "a parameter name");
                if (!s.as()) s.fail("'as' after the parameter " + p.name);
                p.type = s.name();
                if (p.type.empty()) s.fail("the type of the parameter " + p.name);
                // Checked before p is stored, so a parameter is compared with the earlier ones
                // alone.
                for (const auto& q : d.parameters)
                    if (q.name == p.name) s.failWhole("the parameter " + p.name + " is declared twice");
                d.parameters.push_back(p);
                if (s.take(')')) break;
                if (!s.take(',')) s.fail("',' or ')' after the parameter " + p.name);
            }
        }
    }
    if (s.as()) {
        d.result = s.name();
        if (d.result.empty()) s.fail("the result type after 'as'");
    }
    // Text left over is an error. After a bare name, as in "Run x", the message still offers '('
    // and 'as', since neither has been seen.
    if (!s.end()) s.fail(d.parenthesised || !d.result.empty() ? "the end of the declaration" : "'(', 'as' or the end");
    return d;
}

}  // namespace hostsim
