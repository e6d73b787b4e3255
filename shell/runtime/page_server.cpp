/*
 * Answers the web view's requests for the application's scheme from the asset table. Registration
 * hands WebKit the table as callback data; each request then looks its path up there and finishes
 * either with an error or with a 200 response streamed from memory.
 */
#include "shell/runtime/page_server.hpp"

#include "shell/bridge/dispatcher.hpp"

namespace penmoor {
namespace {

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const auto* assets = static_cast<const AssetTable*>(data);
  auto served = assets->serve(webkit_uri_scheme_request_get_path(request));
  if (!served) {
    // The request does not take the error over, so it is freed here after use.
    GError* err = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, served.error().c_str());
    webkit_uri_scheme_request_finish_error(request, err);
    g_error_free(err);
    return;
  }
  // The stream reads this memory without copying it, possibly after this function has returned, so
  // the bytes move to the heap.
  auto* bytes = new std::string(std::move(served->bytes));
  GInputStream* stream = g_memory_input_stream_new_from_data(
      bytes->data(), static_cast<gssize>(bytes->size()), [](gpointer) {});
  // Ties the string's life to the stream's: it is deleted when the last reference to the stream
  // goes, which is why the stream's own destroy callback does nothing.
  g_object_set_data_full(G_OBJECT(stream), "penmoor-bytes", bytes,
                         [](gpointer p) { delete static_cast<std::string*>(p); });
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(bytes->size()));
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_response_set_content_type(response, served->content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", served->content_type.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

}  // namespace

// The table is passed as a bare pointer with no destroy callback, so it must outlive the web
// context's use of it.
void register_page_server(WebKitWebContext* web_context, const AssetTable* assets) {
  webkit_web_context_register_uri_scheme(web_context, kAppScheme, serve, const_cast<AssetTable*>(assets), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  // A secure context (clipboard, crypto) with an origin of its own, so local and
  // session storage work and persist; fetch and module scripts may load from it.
  webkit_security_manager_register_uri_scheme_as_secure(security, kAppScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAppScheme);
}

}  // namespace penmoor
