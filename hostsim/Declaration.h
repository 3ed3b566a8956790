// Declarations of methods and events as the records carry them, parsed as the host parses them.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace hostsim {

// declaration = name [ "(" [ parameter { "," parameter } ] ")" ] [ "as" type ]
// parameter   = name "as" type
// name, type  = a letter, then letters, digits and "_"; "as" in any case; blanks between tokens.
struct Declaration {
    struct Parameter {
        std::string name;
        std::string type;
    };
    std::string name;
    std::vector<Parameter> parameters;
    std::string result;  // empty: the call answers nothing
    bool parenthesised = false;  // "NextFrame()" rather than "Run"

    // The text the host shows for it: the declaration as written, kept for messages.
    std::string text;
};

class DeclarationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws DeclarationError naming the declaration, the column (from 1) and what was expected there.
Declaration parseDeclaration(const std::string& text);

}  // namespace hostsim
