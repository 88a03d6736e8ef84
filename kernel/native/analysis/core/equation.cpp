/*
 * Turns the text of an equation over input channels into a tree of nodes and evaluates that tree
 * block by block. A recursive descent parser with one token of lookahead builds the nodes bottom
 * up, records which channels the text mentions, and throws Failure on bad input, which parse turns
 * into an error string. Evaluation walks the tree from the root, each node having its operand
 * write into the output buffer and then changing the values in place. Differences, integrals and
 * delays carry state from one block to the next, so consecutive blocks must come in order and
 * reset must separate unrelated signals.
 */
#include "equation.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <set>

namespace kelo_analysis {

struct EvalContext {
    const std::vector<const double*>& inputs;
    const std::vector<double>& intervals;
    int32_t count;
    // Channels count from 0 and must not be negative. A channel without a stored interval gets
    // 1.0, so integral and dt then work in units of samples.
    double interval(int channel) const {
        return channel < int(intervals.size()) ? intervals[channel] : 1.0;
    }
};

class EquationNode {
  public:
    virtual ~EquationNode() = default;
    // Writes context.count values to out.
    virtual void eval(const EvalContext& context, double* out) = 0;
    // Nodes with operands must pass this on, or state deeper in the tree would survive a reset.
    virtual void reset() {}
    // The node's value when it reads no channel and keeps no state.
    virtual bool isConstant() const { return false; }
    virtual double constantValue() const { return 0; }
    // Levels of nodes below and including this one: evaluation recurses
    // through them on the kernel's stack.
    int height = 1;
};

namespace {

class Constant : public EquationNode {
  public:
    explicit Constant(double value) : value_(value) {}
    void eval(const EvalContext& c, double* out) override { std::fill(out, out + c.count, value_); }
    bool isConstant() const override { return true; }
    double constantValue() const override { return value_; }

  private:
    double value_;
};

class ChannelRead : public EquationNode {
  public:
    explicit ChannelRead(int channel) : channel_(channel) {}
    void eval(const EvalContext& c, double* out) override {
        std::copy(c.inputs[channel_], c.inputs[channel_] + c.count, out);
    }

  private:
    int channel_;
};

// dt(): the sample interval of a channel.
class Interval : public EquationNode {
  public:
    explicit Interval(int channel) : channel_(channel) {}
    void eval(const EvalContext& c, double* out) override {
        std::fill(out, out + c.count, c.interval(channel_));
    }

  private:
    int channel_;
};

class Unary : public EquationNode {
  public:
    Unary(std::unique_ptr<EquationNode> operand, double (*f)(double))
        : operand_(std::move(operand)), f_(f) {
        // Reads operand_ rather than operand, which is null once it has been moved from.
        height = operand_->height + 1;
    }
    void eval(const EvalContext& c, double* out) override {
        operand_->eval(c, out);
        for (int32_t i = 0; i < c.count; ++i)
            out[i] = f_(out[i]);
    }
    void reset() override { operand_->reset(); }

  private:
    std::unique_ptr<EquationNode> operand_;
    double (*f_)(double);
};

// Evaluates both operands over the whole block before combining them, so nothing is
// short-circuited and stateful nodes on either side see every sample.
class Binary : public EquationNode {
  public:
    Binary(std::unique_ptr<EquationNode> left, std::unique_ptr<EquationNode> right,
           double (*f)(double, double))
        : left_(std::move(left)), right_(std::move(right)), f_(f) {
        height = std::max(left_->height, right_->height) + 1;
    }
    void eval(const EvalContext& c, double* out) override {
        left_->eval(c, out);
        // The left values already occupy out, so the right ones need a buffer of their own. It
        // belongs to the node, so nested Binary nodes cannot overwrite each other's values, and
        // its storage is reused between blocks.
        scratch_.resize(std::size_t(c.count));
        right_->eval(c, scratch_.data());
        for (int32_t i = 0; i < c.count; ++i)
            out[i] = f_(out[i], scratch_[i]);
    }
    void reset() override {
        left_->reset();
        right_->reset();
    }

  private:
    std::unique_ptr<EquationNode> left_, right_;
    double (*f_)(double, double);
    std::vector<double> scratch_;
};

// Sample to sample change, not divided by the interval: 3, 5, 4 gives 0, 2, -1. The first value
// after a reset has no predecessor and yields 0.
class Difference : public EquationNode {
  public:
    explicit Difference(std::unique_ptr<EquationNode> operand) : operand_(std::move(operand)) {
        height = operand_->height + 1;
    }
    void eval(const EvalContext& c, double* out) override {
        operand_->eval(c, out);
        for (int32_t i = 0; i < c.count; ++i) {
            // Saved before out[i] is overwritten, because the next sample is compared with the
            // operand's value and not with the difference.
            const double value = out[i];
            out[i] = started_ ? value - previous_ : 0;
            previous_ = value;
            started_ = true;
        }
    }
    void reset() override {
        operand_->reset();
        // previous_ can stay stale, since it is not read until started_ is set again.
        started_ = false;
    }

  private:
    std::unique_ptr<EquationNode> operand_;
    double previous_ = 0;
    bool started_ = false;
};

// Running trapezoidal sum starting at 0. With an interval of 0.5, the values 2, 4, 6 give 0, then
// (2 + 4) * 0.25 = 1.5, then 1.5 + (4 + 6) * 0.25 = 4. A NaN in the operand stays in the sum until
// reset.
class Integral : public EquationNode {
  public:
    explicit Integral(std::unique_ptr<EquationNode> operand) : operand_(std::move(operand)) {
        height = operand_->height + 1;
    }
    void eval(const EvalContext& c, double* out) override {
        operand_->eval(c, out);
        // The step width is that of the first channel, whichever channels the operand reads.
        const double half = c.interval(0) / 2;
        for (int32_t i = 0; i < c.count; ++i) {
            const double value = out[i];
            if (started_)
                sum_ += (previous_ + value) * half;
            out[i] = sum_;
            previous_ = value;
            started_ = true;
        }
    }
    void reset() override {
        operand_->reset();
        started_ = false;
        sum_ = 0;
    }

  private:
    std::unique_ptr<EquationNode> operand_;
    double previous_ = 0, sum_ = 0;
    bool started_ = false;
};

// Shifts the operand by samples_ values, filling the start with the first value seen. With a delay
// of 2, the blocks 1, 2, 3 and 4, 5 come out as 1, 1, 1 and 2, 3.
class Delay : public EquationNode {
  public:
    Delay(std::unique_ptr<EquationNode> operand, std::size_t samples)
        : operand_(std::move(operand)), samples_(samples) {
        height = operand_->height + 1;
    }
    void eval(const EvalContext& c, double* out) override {
        // An empty block has no out[0] to fill the history from, so it must leave the state
        // untouched.
        if (c.count == 0)
            return;
        operand_->eval(c, out);
        if (samples_ == 0)
            return;
        // Empty means nothing has been seen since construction or reset. From then on the history
        // holds exactly samples_ values.
        if (history_.empty())
            history_.assign(samples_, out[0]);
        // history_ ++ out, shifted: the first count values go out, the last
        // samples_ values are the history of the next block.
        combined_.assign(history_.begin(), history_.end());
        // The buffer now holds samples_ + count values, so both copies below stay in range even
        // when the block is shorter than the delay. The whole history is copied for each block, so
        // long delays cost time even with small blocks.
        combined_.insert(combined_.end(), out, out + c.count);
        std::copy(combined_.begin(), combined_.begin() + c.count, out);
        history_.assign(combined_.end() - std::ptrdiff_t(samples_), combined_.end());
    }
    void reset() override {
        operand_->reset();
        history_.clear();
    }

  private:
    std::unique_ptr<EquationNode> operand_;
    std::size_t samples_;
    std::vector<double> history_, combined_;
};

// Conditions are plain numbers, so they can take part in arithmetic: Chan1 * (Chan1 > 0) keeps the
// positive samples and turns negative ones into zero.
double truth(bool b) {
    return b ? 1.0 : 0.0;
}

// Stateless functions of one value, applied sample by sample. Names are case-sensitive, and int
// rounds down, so int(-1.5) is -2. dt, diff and integral need an interval or state and are handled
// in parsePrimary instead.
const std::map<std::string, double (*)(double)>& functions() {
    static const std::map<std::string, double (*)(double)> table = {
        {"sqrt", [](double x) { return std::sqrt(x); }},
        {"log", [](double x) { return std::log(x); }},
        {"log10", [](double x) { return std::log10(x); }},
        {"sin", [](double x) { return std::sin(x); }},
        {"cos", [](double x) { return std::cos(x); }},
        {"tan", [](double x) { return std::tan(x); }},
        {"asin", [](double x) { return std::asin(x); }},
        {"acos", [](double x) { return std::acos(x); }},
        {"atan", [](double x) { return std::atan(x); }},
        {"exp", [](double x) { return std::exp(x); }},
        {"abs", [](double x) { return std::fabs(x); }},
        {"int", [](double x) { return std::floor(x); }},
    };
    return table;
}

struct Token {
    enum Kind { Number, Name, Operator, End } kind = End;
    std::string text;
    double number = 0;
    std::size_t position = 0; // from 1, for messages
};

// Holds text by reference, so the string must outlive the parser. token_ is the next token not yet
// consumed, and at_ is the offset just behind it.
class Parser {
  public:
    Parser(const std::string& text, int channelCount) : text_(text), channelCount_(channelCount) {}

    std::unique_ptr<EquationNode> parseAll(std::set<int>& channels) {
        channels_ = &channels;
        advance();
        if (token_.kind == Token::End)
            throw Failure{"The equation is empty"};
        auto node = parseBinary(0);
        // parseBinary stops at the first token it cannot use. Anything left is an error, so "2 3"
        // is refused at character 3 rather than read as a product.
        if (token_.kind != Token::End)
            fail("Unexpected '" + token_.text + "'");
        return node;
    }

    struct Failure {
        std::string message;
    };

  private:
    // For errors noticed after the parser has moved on: the caller passes the position it saved
    // earlier, while fail reports the current token.
    [[noreturn]] static void failAt(const std::string& what, std::size_t position) {
        throw Failure{what + " at character " + std::to_string(position)};
    }
    [[noreturn]] void fail(const std::string& what) {
        throw Failure{what + (token_.kind == Token::End
                                  ? std::string(" at the end of the equation")
                                  : " at character " + std::to_string(token_.position))};
    }

    void advance() {
        while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_])))
            ++at_;
        // The default kind is End, so running out of text below needs no further work.
        token_ = Token{};
        token_.position = at_ + 1;
        if (at_ >= text_.size())
            return;
        const char c = text_[at_];
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') {
            std::size_t end = at_;
            while (end < text_.size() &&
                   (std::isdigit(static_cast<unsigned char>(text_[end])) || text_[end] == '.'))
                ++end;
            // An exponent is taken only if a digit follows, after an optional sign. "2e3" is one
            // number, while "2e" is the number 2 followed by the name "e".
            if (end < text_.size() && (text_[end] == 'e' || text_[end] == 'E')) {
                std::size_t exponent = end + 1;
                if (exponent < text_.size() && (text_[exponent] == '+' || text_[exponent] == '-'))
                    ++exponent;
                if (exponent < text_.size() &&
                    std::isdigit(static_cast<unsigned char>(text_[exponent]))) {
                    end = exponent;
                    while (end < text_.size() &&
                           std::isdigit(static_cast<unsigned char>(text_[end])))
                        ++end;
                }
            }
            token_.kind = Token::Number;
            token_.text = text_.substr(at_, end - at_);
            const auto [ptr, ec] =
                std::from_chars(text_.data() + at_, text_.data() + end, token_.number);
            // The scan above accepts any mix of digits and dots. For "1.2.3" from_chars stops
            // after "1.2", so ptr falls short of the end and the token is refused, as are a lone
            // "." and values out of range.
            if (ec != std::errc() || ptr != text_.data() + end)
                fail("'" + token_.text + "' is not a number");
            at_ = end;
            return;
        }
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            std::size_t end = at_;
            while (end < text_.size() &&
                   (std::isalnum(static_cast<unsigned char>(text_[end])) || text_[end] == '_'))
                ++end;
            token_.kind = Token::Name;
            token_.text = text_.substr(at_, end - at_);
            at_ = end;
            return;
        }
        static const char* twoCharacter[] = {"==", "!=", "<=", ">=", ">>"};
        // Tried before the single characters, or "<=" would be read as "<" and a stray "=".
        // compare clips at the end of the text, so a last single character is no problem.
        for (const char* op : twoCharacter)
            if (text_.compare(at_, 2, op) == 0) {
                token_.kind = Token::Operator;
                token_.text = op;
                at_ += 2;
                return;
            }
        if (std::string("+-*/^()<>&|!,").find(c) != std::string::npos) {
            token_.kind = Token::Operator;
            token_.text = std::string(1, c);
            ++at_;
            return;
        }
        throw Failure{std::string("Unknown character '") + c + "' at character " +
                      std::to_string(at_ + 1)};
    }

    bool isOperator(const char* op) const {
        return token_.kind == Token::Operator && token_.text == op;
    }
    void expect(const char* op) {
        if (!isOperator(op))
            fail(std::string("Expected '") + op + "'");
        advance();
    }

    using Combine = double (*)(double, double);
    struct Level {
        std::vector<std::pair<const char*, Combine>> operators;
    };
    // Operators from loosest to tightest binding; parseBinary uses the index as its level. The
    // null function marks ">>", which builds a Delay instead of a Binary. As ">>" sits between
    // comparisons and sums, Chan1 + 1 >> 2 > 0 means ((Chan1 + 1) >> 2) > 0.
    static const std::vector<Level>& levels() {
        static const std::vector<Level> table = {
            {{{"|", [](double a, double b) { return truth(a != 0 || b != 0); }}}},
            {{{"&", [](double a, double b) { return truth(a != 0 && b != 0); }}}},
            {{{"==", [](double a, double b) { return truth(a == b); }},
              {"!=", [](double a, double b) { return truth(a != b); }}}},
            {{{"<", [](double a, double b) { return truth(a < b); }},
              {"<=", [](double a, double b) { return truth(a <= b); }},
              {">", [](double a, double b) { return truth(a > b); }},
              {">=", [](double a, double b) { return truth(a >= b); }}}},
            {{{">>", nullptr}}},
            {{{"+", [](double a, double b) { return a + b; }},
              {"-", [](double a, double b) { return a - b; }}}},
            {{{"*", [](double a, double b) { return a * b; }},
              {"/", [](double a, double b) { return a / b; }}}},
        };
        return table;
    }

    // Parses operands one level tighter and folds them from the left, so 8 - 3 - 2 becomes (8 - 3)
    // - 2 = 3. Past the last level it hands over to parseUnary.
    std::unique_ptr<EquationNode> parseBinary(std::size_t level) {
        if (level == levels().size())
            return parseUnary();
        auto left = parseBinary(level + 1);
        for (;;) {
            const auto& ops = levels()[level].operators;
            auto found = std::find_if(ops.begin(), ops.end(),
                                      [&](const auto& op) { return isOperator(op.first); });
            if (found == ops.end())
                return left;
            const std::size_t where = token_.position;
            advance();
            auto right = parseBinary(level + 1);
            if (found->second == nullptr)
                left = delay(std::move(left), *right, where);
            else
                left = std::make_unique<Binary>(std::move(left), std::move(right), found->second);
            // A long chain deepens the tree without nesting the parser, so Nesting does not notice
            // it. A leaf has height 1 and each further "+" adds one: 1999 of them pass and the
            // next gives 2001 and is refused.
            if (left->height > kMaxHeight)
                failAt("The equation is too long", where);
        }
    }

    std::unique_ptr<EquationNode> delay(std::unique_ptr<EquationNode> left,
                                        const EquationNode& right, std::size_t where) {
        const double k = right.constantValue();
        // constantValue is 0 for other nodes too, so isConstant must be checked as well. Constants
        // are not folded: 3 and (3) are accepted, but 1 + 2 is a Binary and is refused even though
        // its value is whole.
        if (!right.isConstant() || k < 0 || k != std::floor(k) || k > 1e7)
            failAt("'>>' needs a whole number of samples from 0 to 10000000", where);
        return std::make_unique<Delay>(std::move(left), std::size_t(k));
    }

    // Each level of parentheses or unary operators is a few frames of the
    // kernel's own stack, so hostile nesting is refused before it overflows.
    struct Nesting {
        explicit Nesting(Parser& p) : parser(p) {
            // If this throws, the destructor does not run and depth_ stays raised. That does no
            // harm, because the failure ends the parse and the parser is discarded.
            if (++parser.depth_ > kMaxNesting)
                parser.fail("The equation nests too deeply");
        }
        ~Nesting() { --parser.depth_; }
        Parser& parser;
    };
    static constexpr int kMaxNesting = 256;
    static constexpr int kMaxHeight = 2000;

    // Every nested expression passes through here, be it a sign, parentheses, a function argument
    // or an exponent, so this one guard counts them all. The innermost value takes a level too,
    // which leaves room for 255 pairs of parentheses.
    std::unique_ptr<EquationNode> parseUnary() {
        const Nesting nesting(*this);
        if (isOperator("-")) {
            advance();
            return std::make_unique<Unary>(parseUnary(), [](double x) { return -x; });
        }
        if (isOperator("+")) {
            advance();
            return parseUnary();
        }
        if (isOperator("!")) {
            advance();
            return std::make_unique<Unary>(parseUnary(), [](double x) { return truth(x == 0); });
        }
        return parsePower();
    }

    // Called from below the sign handling, so "^" binds tighter than a sign before it: -2^2 is -4.
    // The exponent goes through parseUnary, which allows 2^-1.
    std::unique_ptr<EquationNode> parsePower() {
        auto base = parsePrimary();
        if (!isOperator("^"))
            return base;
        advance();
        auto exponent = parseUnary(); // right to left: 2^3^2 is 2^9
        return std::make_unique<Binary>(std::move(base), std::move(exponent),
                                        [](double a, double b) { return std::pow(a, b); });
    }

    // Returns the number in names such as Chan12, in any letter case, or -1 if the name has
    // another form. Zero and numbers beyond the channel count are returned as they are, for
    // channel to refuse with a clearer message.
    int channelNumber(const std::string& name) const {
        if (name.size() < 5)
            return -1;
        std::string head = name.substr(0, 4);
        std::transform(head.begin(), head.end(), head.begin(),
                       [](unsigned char ch) { return char(std::tolower(ch)); });
        if (head != "chan")
            return -1;
        int number = 0;
        for (std::size_t i = 4; i < name.size(); ++i) {
            // The limit is checked before the next digit is added, so number never exceeds 1000009
            // and cannot overflow an int.
            if (!std::isdigit(static_cast<unsigned char>(name[i])) || number > 100000)
                return -1;
            number = number * 10 + (name[i] - '0');
        }
        return number;
    }

    std::unique_ptr<EquationNode> channel(const std::string& name, std::size_t where) {
        const int number = channelNumber(name);
        if (number < 1 || number > channelCount_)
            failAt(name + " is not an input channel (there " +
                       (channelCount_ == 1 ? std::string("is 1")
                                           : "are " + std::to_string(channelCount_)) +
                       ")",
                   where);
        // Users count channels from 1, while nodes, inputs and intervals count from 0.
        channels_->insert(number - 1);
        return std::make_unique<ChannelRead>(number - 1);
    }

    std::unique_ptr<EquationNode> parsePrimary() {
        if (token_.kind == Token::Number) {
            const double value = token_.number;
            advance();
            return std::make_unique<Constant>(value);
        }
        if (isOperator("(")) {
            advance();
            auto inner = parseBinary(0);
            expect(")");
            return inner;
        }
        if (token_.kind != Token::Name)
            fail(token_.kind == Token::End ? "A value is missing"
                                           : "Unexpected '" + token_.text + "'");
        const std::string name = token_.text;
        const std::size_t where = token_.position;
        advance();
        // Constants and channels come first because they take no parentheses. Any other name must
        // be followed by "(".
        if (name == "pi")
            return std::make_unique<Constant>(std::numbers::pi);
        if (channelNumber(name) >= 0)
            return channel(name, where);
        if (!isOperator("("))
            failAt("Unknown name '" + name + "'", where);
        advance();
        if (name == "dt") {
            int which = 0;
            if (token_.kind == Token::Name) {
                const std::string argument = token_.text;
                const std::size_t at = token_.position;
                // The argument is still the current token here, so fail points at it.
                if (channelNumber(argument) < 0)
                    fail("dt takes a channel such as Chan1");
                advance();
                which = channelNumber(argument) - 1;
                // Called for its range check and to record the channel; the node it returns is
                // dropped. The check also refuses Chan0, for which which would be -1.
                channel(argument, at);
            } else if (channelCount_ > 0) {
                // An empty dt() means the first channel, which is recorded as used if there is
                // one.
                channels_->insert(0);
            }
            expect(")");
            return std::make_unique<Interval>(which);
        }
        auto argument = parseBinary(0);
        expect(")");
        if (name == "diff")
            return std::make_unique<Difference>(std::move(argument));
        if (name == "integral")
            return std::make_unique<Integral>(std::move(argument));
        const auto found = functions().find(name);
        // The argument is parsed by now, so a mistake inside it is reported before an unknown
        // function name.
        if (found == functions().end())
            failAt("Unknown function '" + name + "'", where);
        return std::make_unique<Unary>(std::move(argument), found->second);
    }

    const std::string& text_;
    int channelCount_;
    std::size_t at_ = 0;
    int depth_ = 0;
    Token token_;
    std::set<int>* channels_ = nullptr;
};

} // namespace

// Defined here because destroying the tree needs the complete EquationNode type.
Equation::~Equation() = default;

// Returns null and sets error if the text is refused; on success error is left as it was. Only
// Failure is caught, so other exceptions, such as running out of memory, reach the caller.
std::unique_ptr<Equation> Equation::parse(const std::string& text, int channelCount,
                                          std::string& error) {
    std::unique_ptr<Equation> equation(new Equation);
    std::set<int> channels;
    try {
        Parser parser(text, channelCount);
        equation->root_ = parser.parseAll(channels);
    } catch (const Parser::Failure& failure) {
        error = failure.message;
        return nullptr;
    }
    // The set makes the list ascending and free of duplicates, with channels counted from 0. It
    // includes channels mentioned only in dt.
    equation->channels_.assign(channels.begin(), channels.end());
    return equation;
}

// Entries are indexed by channel from 0. Nodes look them up during evaluation, so a change applies
// from the next block on and leaves sums already accumulated as they are.
void Equation::setSampleIntervals(std::vector<double> intervals) {
    intervals_ = std::move(intervals);
}

void Equation::reset() {
    root_->reset();
}

// inputs is indexed by channel number, not by position in channels_, and each channel read must
// supply count values. out must not overlap an input, because a Binary writes its left operand
// there before the right one reads its channels. Splitting a signal into blocks of other sizes
// does not change the result.
void Equation::evaluate(const std::vector<const double*>& inputs, int32_t count, double* out) {
    const EvalContext context{inputs, intervals_, count};
    root_->eval(context, out);
}

} // namespace kelo_analysis
