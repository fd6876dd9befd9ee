// libqzbridge: the web process extension of the integrated engine's views. It gives "$qz" to
// the top frame of the pages the view allows (URLs starting with one of its prefixes, or the
// content page the view loads itself): an object of the page's own context that nothing can
// change, whose members are the methods the view names. A call answers undefined and becomes a
// message to the view; its last argument, when a function, gets the method's result later
// (undefined when the method set none; a refused or failed call calls it not). Sub-frames get
// no "$qz", and the view's message handler is hidden from them.
// It stands alone: nothing of the runtime is loaded in the web process.

#include <webkit2/webkit-web-extension.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The bridge as the view set it up.
struct BridgeQz {
	std::vector<std::string> fMethods;
	std::vector<std::string> fPrefixes;
	// Per page: the content page it loads itself, as the view said last.
	std::vector<std::pair<guint64, std::string>> fContentPages;

	bool Allows(WebKitWebPage* inPage, const char* inURL) const
	{
		if (!inURL)
			return false;
		for (const std::string& prefix : fPrefixes)
			if (std::strncmp(inURL, prefix.c_str(), prefix.size()) == 0)
				return true;
		for (const auto& [page, url] : fContentPages)
			if (page == webkit_web_page_get_id(inPage) && url == inURL)
				return true;
		return false;
	}
};

BridgeQz sBridge;

// What "$qz" is made by, given the bridge's three native operations: each read of a method's
// name gives a new function that calls it, the names listed are the methods', and nothing can
// be added, changed or removed.
constexpr const char* kMakeBridge = R"JS((function (offers, names, call) {
	// The answer's kind: 2 a result (JSON), 1 none, 0 refused or failed.
	const method = name => function (...args) {
		const done = args.length && typeof args[args.length - 1] === "function" ? args.pop() : null;
		call(JSON.stringify({ method: name, parameters: args }), (kind, result) => {
			if (!done || kind === 0)
				return;
			let value;
			if (kind === 2) {
				try { value = JSON.parse(result); } catch (e) { return; }
			}
			done(value);
		});
	};
	const offered = name => typeof name === "string" && offers(name);
	const qz = new Proxy(Object.create(null), {
		get: (target, name) => offered(name) ? method(name) : undefined,
		has: (target, name) => offered(name),
		ownKeys: () => names(),
		getOwnPropertyDescriptor: (target, name) => offered(name) ? { value: method(name), enumerable: true, configurable: true, writable: false } : undefined,
		set: () => false,
		defineProperty: () => false,
		deleteProperty: () => false,
		setPrototypeOf: () => false,
		preventExtensions: () => false
	});
	Object.defineProperty(window, "$qz", { value: qz, enumerable: false, configurable: false, writable: false });
}))JS";

constexpr const char* kHideHandler = R"JS((function () {
	try {
		const handlers = window.webkit && window.webkit.messageHandlers;
		if (handlers)
			Object.defineProperty(handlers, "qz", { value: undefined, configurable: false, writable: false });
	} catch (e) {}
})())JS";

// A call on its way to the view: the page and the function that takes the answer.
struct MethodQz {
	WebKitWebPage* fPage;
	JSCValue* fDone;
};

void OnAnswer(GObject* inPage, GAsyncResult* inResult, gpointer inCall)
{
	auto* call = static_cast<MethodQz*>(inCall);
	GError* error = nullptr;
	WebKitUserMessage* reply = webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(inPage), inResult, &error);
	// No reply, or one of another shape: the call failed.
	gint32 kind = 0;
	const char* answer = "";
	GVariant* parameters = reply ? webkit_user_message_get_parameters(reply) : nullptr;
	if (parameters && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(is)")))
		g_variant_get(parameters, "(i&s)", &kind, &answer);
	if (JSCValue* result = jsc_value_function_call(call->fDone, G_TYPE_INT, kind, G_TYPE_STRING, answer, G_TYPE_NONE))
		g_object_unref(result);
	if (reply)
		g_object_unref(reply);
	if (error)
		g_error_free(error);
	g_object_unref(call->fDone);
	delete call;
}

// Whether the bridge offers the method: a read of "$qz" by its name.
gboolean GetBridgeProperty(const char* inName, gpointer)
{
	if (!inName)
		return FALSE;
	for (const std::string& method : sBridge.fMethods)
		if (method == inName)
			return TRUE;
	return FALSE;
}

// The names "$qz" lists: the methods the bridge offers, in their order.
JSCValue* ListBridgeProperties(gpointer)
{
	std::vector<const char*> names;
	for (const std::string& method : sBridge.fMethods)
		names.push_back(method.c_str());
	names.push_back(nullptr);
	return jsc_value_new_array_from_strv(jsc_context_get_current(), const_cast<char**>(names.data()));
}

// A call of one of "$qz"'s functions: its payload goes to the view, whose answer goes to done.
void CallBridgeMethod(const char* inPayload, JSCValue* inDone, gpointer inPage)
{
	if (!inPayload || !inDone || !jsc_value_is_function(inDone))
		return;
	auto* call = new MethodQz{ WEBKIT_WEB_PAGE(inPage), JSC_VALUE(g_object_ref(inDone)) };
	webkit_web_page_send_message_to_view(call->fPage, webkit_user_message_new("qz.call", g_variant_new_string(inPayload)), nullptr, OnAnswer, call);
}

// The script's function called with the arguments, or only evaluated without them.
void Evaluate(JSCContext* inContext, const char* inSource, const std::vector<JSCValue*>& inArguments)
{
	JSCValue* made = jsc_context_evaluate(inContext, inSource, -1);
	if (!inArguments.empty() && made && jsc_value_is_function(made)) {
		GPtrArray* arguments = g_ptr_array_new();
		for (JSCValue* argument : inArguments)
			g_ptr_array_add(arguments, argument);
		if (JSCValue* result = jsc_value_function_callv(made, arguments->len, reinterpret_cast<JSCValue**>(arguments->pdata)))
			g_object_unref(result);
		g_ptr_array_free(arguments, TRUE);
	}
	if (made)
		g_object_unref(made);
}

// A page's script context is ready: the top frame of an allowed page gets "$qz"; a sub-frame
// loses the view's message handler.
void CreateScriptBridge(WebKitScriptWorld* inWorld, WebKitWebPage* inPage, WebKitFrame* inFrame, gpointer)
{
	JSCContext* context = webkit_frame_get_js_context_for_script_world(inFrame, inWorld);
	if (!context)
		return;
	if (!webkit_frame_is_main_frame(inFrame))
		Evaluate(context, kHideHandler, {});
	else if (sBridge.Allows(inPage, webkit_frame_get_uri(inFrame))) {
		const std::vector<JSCValue*> natives = {
			jsc_value_new_function(context, "offers", G_CALLBACK(GetBridgeProperty), nullptr, nullptr, G_TYPE_BOOLEAN, 1, G_TYPE_STRING),
			jsc_value_new_function(context, "names", G_CALLBACK(ListBridgeProperties), nullptr, nullptr, JSC_TYPE_VALUE, 0),
			jsc_value_new_function(context, "call", G_CALLBACK(CallBridgeMethod), inPage, nullptr, G_TYPE_NONE, 2, G_TYPE_STRING, JSC_TYPE_VALUE),
		};
		Evaluate(context, kMakeBridge, natives);
		for (JSCValue* native : natives)
			g_object_unref(native);
	}
	g_object_unref(context);
}

gboolean OnPageMessage(WebKitWebPage* inPage, WebKitUserMessage* inMessage, gpointer)
{
	if (std::strcmp(webkit_user_message_get_name(inMessage), "qz.content") != 0)
		return FALSE;
	GVariant* parameters = webkit_user_message_get_parameters(inMessage);
	if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE_STRING))
		return FALSE;
	const guint64 id = webkit_web_page_get_id(inPage);
	std::erase_if(sBridge.fContentPages, [id](const auto& inEntry) { return inEntry.first == id; });
	sBridge.fContentPages.emplace_back(id, g_variant_get_string(parameters, nullptr));
	return TRUE;
}

void OnPageCreated(WebKitWebExtension*, WebKitWebPage* inPage, gpointer)
{
	g_signal_connect(inPage, "user-message-received", G_CALLBACK(OnPageMessage), nullptr);
}

} // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension* inExtension, const GVariant* inData)
{
	GVariant* data = const_cast<GVariant*>(inData);
	if (!data || !g_variant_is_of_type(data, G_VARIANT_TYPE("(asas)")))
		return;
	GVariantIter* methods = nullptr;
	GVariantIter* prefixes = nullptr;
	g_variant_get(data, "(asas)", &methods, &prefixes);
	const gchar* text = nullptr;
	while (g_variant_iter_next(methods, "&s", &text))
		sBridge.fMethods.emplace_back(text);
	while (g_variant_iter_next(prefixes, "&s", &text))
		sBridge.fPrefixes.emplace_back(text);
	g_variant_iter_free(methods);
	g_variant_iter_free(prefixes);
	g_signal_connect(inExtension, "page-created", G_CALLBACK(OnPageCreated), nullptr);
	g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(CreateScriptBridge), nullptr);
}
