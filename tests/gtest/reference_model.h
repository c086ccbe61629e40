// A deliberately naive model of path resolution, written from the rule
// itself and sharing nothing with the resolver: join, split at slashes,
// drop empty and dot components, let dot-dot pop the last kept one, join.
#ifndef PATHJOIN_TESTS_REFERENCE_MODEL_H
#define PATHJOIN_TESTS_REFERENCE_MODEL_H

#include <string>
#include <vector>

inline std::vector<std::string> split_at_slashes(const std::string &s)
{
    std::vector<std::string> components(1);
    for (char c : s) {
        if (c == '/')
            components.emplace_back();
        else
            components.back() += c;
    }
    return components;
}

inline std::string model_resolve(const std::string &path, const std::string &base)
{
    std::string joined = !path.empty() && path[0] == '/' ? path : base + "/" + path;
    std::vector<std::string> kept;
    for (const std::string &c : split_at_slashes(joined)) {
        if (c.empty() || c == ".")
            continue;
        if (c == "..") {
            if (!kept.empty())
                kept.pop_back();
            continue;
        }
        kept.push_back(c);
    }
    if (kept.empty())
        return "/";
    std::string out;
    for (const std::string &c : kept)
        out += "/" + c;
    return out;
}

// A leading slash, then names separated by single slashes; or a lone "/".
inline bool is_normal_form(const std::string &s)
{
    if (s == "/")
        return true;
    if (s.empty() || s[0] != '/')
        return false;
    std::vector<std::string> components = split_at_slashes(s.substr(1));
    for (const std::string &c : components)
        if (c.empty() || c == "." || c == "..")
            return false;
    return true;
}

#endif
