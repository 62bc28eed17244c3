// The engine's languages: GET /zuduvozoz/languages, and the phrase a
// designed voice speaks first: GET /zuduvozoz/design-phrase-template?lang=.
#include <map>

#include "list_answer.h"

namespace standin {

namespace {

// English names as the engine writes them, a few with a variant or a name
// the interface does not list itself.
Json default_languages() {
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"portuguese", "pt"}, {"english", "en"},   {"spanish", "es"},   {"french", "fr"},
      {"german", "de"},     {"italian", "it"},   {"japanese", "ja"},  {"korean", "ko"},
      {"chinese", "zh"},    {"chinese (cantonese)", "yue"},           {"russian", "ru"},
      {"arabic", "ar"},     {"hindi", "hi"},     {"turkish", "tr"},   {"dutch", "nl"},
      {"polish", "pl"},     {"swedish", "sv"},   {"greek", "el"},     {"hebrew", "he"},
      {"bashkir", "ba"},    {"guarani", "gn"},   {"haitian", "ht"},   {"maltese", "mt"},
      {"yiddish", "yi"},    {"pashto", "ps"},    {"nigerian fulfulde", "fuv"},
      {"ayacucho quechua", "quy"},                {"plateau malagasy", "plt"}};
  Json list = Json::array();
  // The value and the name are the same text. Requests name a language by its value, and code_of
  // looks the code up from it.
  for (const auto& [name, code] : pairs) list.push_back({{"value", name}, {"name", name}, {"code", code}});
  return list;
}

struct Phrase {
  std::string code;
  std::string text;
};

// Revised phrases; every other language gets the English one.
const std::map<std::string, Phrase> kRevisedPhrases = {
    {"portuguese", {"pt", "Olá! Sou {voice_name}. Será um prazer narrar seus vídeos e criativos."}},
    {"english", {"en", "Hello! I'm {voice_name}. It will be a pleasure to narrate your videos and ads."}},
    {"spanish", {"es", "¡Hola! Soy {voice_name}. Será un placer narrar tus videos y anuncios."}},
    {"french", {"fr", "Bonjour ! Je suis {voice_name}. Ce sera un plaisir de raconter vos vidéos."}},
};

// The list may come from the scenario with any type, so the search steps over whatever is not an
// object or has no text code instead of throwing. The first usable match wins, and no match gives
// an empty code.
std::string code_of(const Json& languages, const std::string& value) {
  if (!languages.is_array()) return "";
  for (const Json& entry : languages) {
    if (entry.is_object() && entry.value("value", Json()) == value && entry.value("code", Json()).is_string()) {
      return entry.at("code").get<std::string>();
    }
  }
  return "";
}

void add_routes(httplib::Server& server, const Standin& standin) {
  const Json given = checked_group(standin.scenario.extra.value("languages", Json::object()), "languages",
                                   {"list", "status", "raw_body", "phrases"});
  // The list's type is deliberately left unchecked: whatever JSON the scenario gives is sent as it
  // stands, and code_of copes with it.
  const Json languages = given.value("list", default_languages());
  // revised phrases of the scenario, by language, in place of the built-in ones
  std::map<std::string, Phrase> revised = kRevisedPhrases;
  const Json phrases = given.value("phrases", Json::object());
  if (!phrases.is_object()) exit_with_scenario_error("languages.phrases must be an object");
  for (const auto& [lang, text] : phrases.items()) {
    if (!text.is_string()) exit_with_scenario_error("languages.phrases." + lang + " must be a text");
    // A scenario phrase replaces the built-in one or adds a language. Its code comes from the list
    // in use, so with the default list a phrase for german gets de, and a language missing from
    // the list gets an empty code.
    revised[lang] = {code_of(languages, lang), text.get<std::string>()};
  }
  const ListAnswer answer = ListAnswer::read(given);
  // The handlers outlive this function, so they hold copies of the list, the answer and the
  // phrases.
  server.Get("/zuduvozoz/languages", [languages, answer](const httplib::Request&, httplib::Response& response) {
    answer.send(response, "languages", languages);
  });
  server.Get("/zuduvozoz/design-phrase-template", [languages, revised](const httplib::Request& request, httplib::Response& response) {
    // An absent parameter reads as an empty string, so leaving lang out and sending it empty both
    // answer 422.
    const std::string lang = request.get_param_value("lang");
    if (lang.empty()) return answer_detail(response, 422, "Informe o idioma em lang.");
    // The template goes out with {voice_name} still in it; filling it in is left to the caller.
    if (const auto phrase = revised.find(lang); phrase != revised.end()) {
      return answer_json(response, {200, {{"template", phrase->second.text}, {"source", "manual_top20"}, {"lang_code", phrase->second.code}}});
    }
    // The fallback text is the built-in English phrase, even when the scenario has replaced the
    // one for english. The code is still that of the language asked for: german without a phrase
    // of its own gets the English text with de, and an unlisted language gets an empty code.
    answer_json(response, {200,
                           {{"template", kRevisedPhrases.at("english").text},
                            {"source", "english_fallback"},
                            {"lang_code", code_of(languages, lang)}}});
  });
}

}  // namespace

EndpointGroup language_endpoints() { return {{"languages"}, add_routes}; }

}  // namespace standin
