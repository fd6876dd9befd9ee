// libqzwebkit: the integrated engine's views over WebKitGTK, each in an offscreen GTK window.
// Loaded by the runtime library at the first view; GTK opens the display then. WebKit's
// web-process sandbox stays on; the bridge's extension is loaded in each web process.

#include "platform/javascript/IWebKitView.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include <poll.h>

namespace ulmo {

namespace {

// Views alive now: raised at the end of the view's constructor and lowered in its destructor. It
// is a plain integer, so views must be made and destroyed on one thread.
int32_t sViewCount = 0;

// What the owner asks from a process's fiber and touches the engine's JavaScript (which must
// run on the thread's own stack): done at the next pump, on the main task's.
std::deque<std::function<void()>>& Deferred()
{
	static std::deque<std::function<void()>> deferred;
	return deferred;
}

// Steps run in the order they were deferred. One deferred from inside a running step waits for the
// pump after, because Pump first moves the queue into a local one.
void Defer(std::function<void()> inStep) { Deferred().push_back(std::move(inStep)); }

bool StartGTK(std::string& outWhy)
{
	// -1 is not tried yet, 0 failed, 1 started. A failure is remembered: later calls give the same
	// reason again without another try.
	static int sStarted = -1;
	if (sStarted < 0) {
		// Under a display without GL (Xvfb) the accelerated compositing draws nothing into an
		// offscreen window.
		setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
		// The X input method reads X windows, which offscreen ones are not.
		setenv("GTK_IM_MODULE", "gtk-im-context-simple", 1);
		// The variables above must be set before this call and before the first web process
		// starts, since they are read from the environment then. The first keeps a value the user
		// has set already (last argument 0), the second replaces it.
		sStarted = gtk_init_check(nullptr, nullptr) ? 1 : 0;
	}
	if (sStarted == 0)
		outWhy = "GTK could not open the display";
	return sStarted == 1;
}

// Several WebKit getters give null when there is nothing to tell, such as the title before a load,
// and a std::string must not be built from null.
std::string TextOf(const char* inText) { return inText ? std::string(inText) : std::string(); }

// One web view and the offscreen window that holds it. WebKit's signals reach the static handlers
// with the object as their data, and these pass them on to fOwner. Script results come back
// through PendingScript records instead, as they can arrive after the object is gone.
class VWebKitView final : public IWebKitView {
public:
	VWebKitView(IWebKitViewOwner* inOwner, const WebKitBridgeSetup& inBridge, const char* inExtensionFolder)
		: fOwner(inOwner)
	{
		// Each view has its own context, so the methods and prefixes handed to the extension below
		// hold for this view's web processes and not for another view's.
		fContext = webkit_web_context_new();
		// WebKit takes this setting only before the context has started a web process, so it
		// precedes the making of the view.
		webkit_web_context_set_sandbox_enabled(fContext, TRUE);
		// Without a method to offer or a folder to load from, no extension is set up, and the
		// pages get no "$qz".
		if (!inBridge.fMethods.empty() && inExtensionFolder && *inExtensionFolder) {
			webkit_web_context_set_web_extensions_directory(fContext, inExtensionFolder);
			webkit_web_context_set_web_extensions_initialization_user_data(fContext, MakeBridgeData(inBridge));
		}
		fContent = webkit_user_content_manager_new();
		// The name must agree with the detail of the signal connected next and with the "qz"
		// handler the extension hides from sub-frames.
		webkit_user_content_manager_register_script_message_handler_with_reply(fContent, "qz", nullptr);
		g_signal_connect(fContent, "script-message-with-reply-received::qz", G_CALLBACK(OnScriptMessage), this);
		// Both properties can be given only at construction, hence g_object_new with the context
		// and the content manager made beforehand.
		fView = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", fContext, "user-content-manager", fContent, nullptr));
		fWindow = gtk_offscreen_window_new();
		// The container takes over the view's floating reference: from here on the window owns
		// fView.
		gtk_container_add(GTK_CONTAINER(fWindow), GTK_WIDGET(fView));
		gtk_window_set_default_size(GTK_WINDOW(fWindow), 1, 1);
		gtk_widget_show_all(fWindow);
		g_signal_connect(fView, "load-changed", G_CALLBACK(OnLoadChanged), this);
		g_signal_connect(fView, "load-failed", G_CALLBACK(OnLoadFailed), this);
		g_signal_connect(fView, "notify::estimated-load-progress", G_CALLBACK(OnProgress), this);
		g_signal_connect(fView, "decide-policy", G_CALLBACK(OnDecidePolicy), this);
		g_signal_connect(fView, "user-message-received", G_CALLBACK(OnUserMessage), this);
		g_signal_connect(fView, "context-menu", G_CALLBACK(OnContextMenu), this);
		g_signal_connect(fWindow, "damage-event", G_CALLBACK(OnDamage), this);
		++sViewCount;
	}

	~VWebKitView() override
	{
		// The handlers go first, so that nothing emitted while the window is torn down reaches an
		// object half destroyed or its owner.
		g_signal_handlers_disconnect_by_data(fView, this);
		g_signal_handlers_disconnect_by_data(fWindow, this);
		g_signal_handlers_disconnect_by_data(fContent, this);
		// Scripts still running answer no one.
		for (auto* pending : fPendingScripts)
			pending->fView = nullptr;
		// This destroys the view widget inside too, so fView is not released by itself. The
		// content manager and the context have references of their own, dropped next.
		gtk_widget_destroy(fWindow);
		g_object_unref(fContent);
		g_object_unref(fContext);
		--sViewCount;
	}

	void LoadURL(const std::string& inURL) override { webkit_web_view_load_uri(fView, inURL.c_str()); }
	void LoadHTML(const std::string& inContent, const std::string& inBaseURL) override
	{
		// The extension learns the content's page before it loads (messages keep their order).
		webkit_web_view_send_message_to_page(fView, webkit_user_message_new("qz.content", g_variant_new_string(inBaseURL.c_str())), nullptr, nullptr, nullptr);
		// The base URL becomes the page's address, and the extension compares it whole with what
		// the message above told it, not as a prefix. Both calls must therefore get the same text,
		// or the content page has no "$qz".
		webkit_web_view_load_html(fView, inContent.c_str(), inBaseURL.c_str());
	}
	std::string GetURI() const override { return TextOf(webkit_web_view_get_uri(fView)); }
	std::string GetTitle() const override { return TextOf(webkit_web_view_get_title(fView)); }
	void GoBack() override { webkit_web_view_go_back(fView); }
	void GoForward() override { webkit_web_view_go_forward(fView); }
	void Reload() override { webkit_web_view_reload(fView); }
	void ReloadBypassingCache() override { webkit_web_view_reload_bypass_cache(fView); }
	void Stop() override { webkit_web_view_stop_loading(fView); }
	void GoToFirst() override
	{
		WebKitBackForwardList* list = webkit_web_view_get_back_forward_list(fView);
		const gint back = gint(g_list_length(webkit_back_forward_list_get_back_list(list)));
		// Items are counted from the current page, 0, with negative numbers going back: with three
		// pages behind, -3 is the oldest. With none behind, nothing happens.
		if (WebKitBackForwardListItem* first = back > 0 ? webkit_back_forward_list_get_nth_item(list, -back) : nullptr)
			webkit_web_view_go_to_back_forward_list_item(fView, first);
	}
	bool CanGoBack() const override { return webkit_web_view_can_go_back(fView); }
	bool CanGoForward() const override { return webkit_web_view_can_go_forward(fView); }
	bool IsLoading() const override { return webkit_web_view_is_loading(fView); }
	std::vector<WebKitHistoryEntry> GetBackList() const override { return History(-1); }
	std::vector<WebKitHistoryEntry> GetForwardList() const override { return History(1); }

	// The script starts at the next pump, not here, and inDone gets the value as JSON with true,
	// or an error's text with false. If the view is destroyed before that, inDone is not called.
	void RunScript(const std::string& inScript, std::function<void(const std::string&, bool)> inDone) override
	{
		auto* pending = new PendingScript{ this, std::move(inDone) };
		fPendingScripts.push_back(pending);
		Defer([pending, script = inScript] {
			// The view may have been destroyed between the call and the pump. Finish then only
			// frees the record.
			if (!pending->fView)
				return Finish(pending, nullptr, nullptr);
			// The length is passed along, so the script's text need not end at a zero byte. The
			// null world name means the page's own world, where the script sees the page's
			// variables.
			webkit_web_view_evaluate_javascript(pending->fView->fView, script.c_str(), gssize(script.size()), nullptr, nullptr, nullptr, OnScriptDone, pending);
		});
	}

	// Calls a function of the page's window by name. It follows the same path as RunScript, with
	// inArgumentsJSON holding a JSON array of the arguments.
	void CallFunction(const std::string& inName, const std::string& inArgumentsJSON, std::function<void(const std::string&, bool)> inDone) override
	{
		auto* pending = new PendingScript{ this, std::move(inDone) };
		fPendingScripts.push_back(pending);
		Defer([pending, name = inName, values = inArgumentsJSON] {
			if (!pending->fView)
				return Finish(pending, nullptr, nullptr);
			GVariantBuilder arguments;
			// The dictionary's keys become variables of the function body below. Name and
			// arguments thus travel as values and need no quoting, whatever characters they hold.
			g_variant_builder_init(&arguments, G_VARIANT_TYPE("a{sv}"));
			g_variant_builder_add(&arguments, "{sv}", "qzName", g_variant_new_string(name.c_str()));
			g_variant_builder_add(&arguments, "{sv}", "qzArguments", g_variant_new_string(values.c_str()));
			// For the name "add" and the arguments "[1,2]" this runs window["add"].apply(window,
			// [1, 2]). A name such as "a.b" is looked up as one key, not as a path. The body runs
			// as an async function, so a promise it returns is awaited, and a missing function or
			// malformed JSON ends as an error with its text.
			static const char kBody[] = "const f = window[qzName]; if (typeof f !== 'function') throw new TypeError('no function ' + qzName); return f.apply(window, JSON.parse(qzArguments));";
			webkit_web_view_call_async_javascript_function(pending->fView->fView, kBody, -1, g_variant_builder_end(&arguments), nullptr, nullptr, nullptr, OnFunctionDone, pending);
		});
	}

	void SetSetting(WebKitSetting inSetting, bool inValue) override
	{
		WebKitSettings* settings = webkit_web_view_get_settings(fView);
		switch (inSetting) {
			case WebKitSetting::kJavaScript: webkit_settings_set_enable_javascript(settings, inValue); break;
			case WebKitSetting::kImages: webkit_settings_set_auto_load_images(settings, inValue); break;
			case WebKitSetting::kDeveloperExtras: webkit_settings_set_enable_developer_extras(settings, inValue); break;
			// WebKit's settings have no such switch: the value is kept here and OnContextMenu
			// reads it.
			case WebKitSetting::kContextMenu: fContextMenu = inValue; break;
		}
	}
	bool GetSetting(WebKitSetting inSetting) const override
	{
		WebKitSettings* settings = webkit_web_view_get_settings(fView);
		switch (inSetting) {
			case WebKitSetting::kJavaScript: return webkit_settings_get_enable_javascript(settings);
			case WebKitSetting::kImages: return webkit_settings_get_auto_load_images(settings);
			case WebKitSetting::kDeveloperExtras: return webkit_settings_get_enable_developer_extras(settings);
			case WebKitSetting::kContextMenu: return fContextMenu;
		}
		// Reached only with a value outside the cases above.
		return false;
	}

	void SetSize(int32_t inWidth, int32_t inHeight) override
	{
		if (inWidth == fWidth && inHeight == fHeight)
			return;
		// The size is kept as asked, and only what GTK gets is raised to 1: a size of 0 by 20 is
		// stored so but requested as 1 by 20. The comparison above thus recognises a repeated 0 as
		// well.
		fWidth = inWidth;
		fHeight = inHeight;
		// An offscreen window takes the size its child asks.
		gtk_widget_set_size_request(GTK_WIDGET(fView), std::max(inWidth, 1), std::max(inHeight, 1));
		gtk_window_resize(GTK_WINDOW(fWindow), std::max(inWidth, 1), std::max(inHeight, 1));
	}

	// Copies the window's last drawn picture into the caller's buffer, which must hold inStride
	// times inHeight bytes. False means there is no surface yet or the size is empty, and the
	// buffer is then untouched.
	bool CopyPixels(uint8_t* outData, int32_t inStride, int32_t inWidth, int32_t inHeight) const override
	{
		cairo_surface_t* surface = gtk_offscreen_window_get_surface(GTK_OFFSCREEN_WINDOW(fWindow));
		if (!surface || inWidth <= 0 || inHeight <= 0)
			return false;
		// Cairo's ARGB32 is a 32-bit word per pixel in the machine's byte order, with colours
		// premultiplied by alpha. The stride must be a multiple of 4 and at least four times the
		// width: 400 bytes for 100 pixels.
		cairo_surface_t* image = cairo_image_surface_create_for_data(outData, CAIRO_FORMAT_ARGB32, inWidth, inHeight, inStride);
		cairo_t* cr = cairo_create(image);
		cairo_set_source_surface(cr, surface, 0, 0);
		// SOURCE replaces the buffer's old pixels, alpha included, where the default operator
		// would blend over them. Pixels beyond the surface become transparent: with a surface 200
		// wide and a buffer 300 wide, the last 100 columns are cleared.
		cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
		cairo_paint(cr);
		cairo_destroy(cr);
		// Finishes pending drawing, so the caller can read the memory directly.
		cairo_surface_flush(image);
		cairo_surface_destroy(image);
		return true;
	}

	// Positions, button numbers and modifier bits go into the event unchanged, so the caller must
	// give them in GDK's terms. A click count of 2 adds a double press, and any other count is a
	// plain press.
	void SendMouse(WebKitMouse inKind, double inX, double inY, int32_t inButton, int32_t inClicks, uint32_t inModifiers) override
	{
		GdkEventType type = GDK_MOTION_NOTIFY;
		if (inKind == WebKitMouse::kDown)
			type = inClicks == 2 ? GDK_2BUTTON_PRESS : GDK_BUTTON_PRESS;
		else if (inKind == WebKitMouse::kUp)
			type = GDK_BUTTON_RELEASE;
		GdkEvent* event = NewEvent(type);
		if (!event)
			return;
		// GdkEvent is a union whose layout follows its type: motion and button events keep their
		// fields in different places, so each kind fills its own.
		if (type == GDK_MOTION_NOTIFY) {
			event->motion.x = inX;
			event->motion.y = inY;
			event->motion.state = GdkModifierType(inModifiers);
			event->motion.time = GDK_CURRENT_TIME;
		} else {
			event->button.x = inX;
			event->button.y = inY;
			event->button.button = guint(inButton);
			event->button.state = GdkModifierType(inModifiers);
			event->button.time = GDK_CURRENT_TIME;
		}
		Dispatch(event);
		// GTK makes a double click of two presses: the second press comes as both.
		if (type == GDK_2BUTTON_PRESS)
			SendMouse(WebKitMouse::kDown, inX, inY, inButton, 1, inModifiers);
	}

	// Sends one smooth scroll step. The deltas are passed on in GDK's sense, where a positive
	// inDeltaY scrolls down.
	void SendWheel(double inX, double inY, double inDeltaX, double inDeltaY) override
	{
		GdkEvent* event = NewEvent(GDK_SCROLL);
		if (!event)
			return;
		event->scroll.x = inX;
		event->scroll.y = inY;
		event->scroll.direction = GDK_SCROLL_SMOOTH;
		event->scroll.delta_x = inDeltaX;
		event->scroll.delta_y = inDeltaY;
		event->scroll.time = GDK_CURRENT_TIME;
		Dispatch(event);
	}

	void SendKey(bool inPress, uint32_t inKeyval, uint32_t inModifiers) override
	{
		GdkEvent* event = NewEvent(inPress ? GDK_KEY_PRESS : GDK_KEY_RELEASE);
		if (!event)
			return;
		event->key.keyval = inKeyval;
		event->key.state = GdkModifierType(inModifiers);
		event->key.time = GDK_CURRENT_TIME;
		GdkKeymapKey* keys = nullptr;
		gint count = 0;
		// Takes the first physical key that can produce the keyval. If the layout has none, the
		// event keeps the zero keycode it was made with.
		if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), inKeyval, &keys, &count) && count > 0)
			event->key.hardware_keycode = guint16(keys[0].keycode);
		g_free(keys);
		const gunichar character = gdk_keyval_to_unicode(inKeyval);
		// One character takes at most six bytes in UTF-8 and GLib adds no terminator, so the
		// zeroed array supplies it. U+00E9 gives two bytes and the length 2; an arrow key has no
		// character and gives an empty text.
		gchar text[8] = {};
		if (character)
			g_unichar_to_utf8(character, text);
		// The text must be a GLib allocation, since gdk_event_free frees it with the event.
		event->key.string = g_strdup(text);
		event->key.length = gint(std::strlen(text));
		Dispatch(event);
	}

	// An offscreen window gets no focus from a window manager, so the change is made up here and
	// sent to the toplevel, before the view is made its focused widget.
	void SetFocus(bool inFocused) override
	{
		GdkWindow* window = gtk_widget_get_window(fWindow);
		if (!window)
			return;
		GdkEvent* event = gdk_event_new(GDK_FOCUS_CHANGE);
		// The event holds a reference to its window, which gdk_event_free gives back.
		event->focus_change.window = GDK_WINDOW(g_object_ref(window));
		event->focus_change.send_event = TRUE;
		event->focus_change.in = inFocused ? 1 : 0;
		// GTK asks the X server about the pointer over the window, which an offscreen one does
		// not have there: that error is no fault of the page's.
		GdkDisplay* display = gdk_window_get_display(window);
		// The error trap exists for X11 displays only. Push and pop must enclose the same call, so
		// the test is made once and kept.
		const bool x11 = GDK_IS_X11_DISPLAY(display);
		if (x11)
			gdk_x11_display_error_trap_push(display);
		gtk_widget_send_focus_change(fWindow, event);
		if (x11)
			gdk_x11_display_error_trap_pop_ignored(display);
		gdk_event_free(event);
		if (inFocused)
			gtk_widget_grab_focus(GTK_WIDGET(fView));
	}

private:
	// A script on its way, from RunScript or CallFunction until Finish deletes it. The view's
	// destructor sets fView to null, which tells the later steps that no one waits for the answer.
	struct PendingScript {
		VWebKitView* fView;
		std::function<void(const std::string&, bool)> fDone;
	};

	// The layout, methods first and prefixes after, must match the "(asas)" the extension checks
	// for: with another type it sets up nothing.
	static GVariant* MakeBridgeData(const WebKitBridgeSetup& inBridge)
	{
		GVariantBuilder methods, prefixes;
		g_variant_builder_init(&methods, G_VARIANT_TYPE("as"));
		for (const std::string& method : inBridge.fMethods)
			g_variant_builder_add(&methods, "s", method.c_str());
		g_variant_builder_init(&prefixes, G_VARIANT_TYPE("as"));
		for (const std::string& prefix : inBridge.fAllowedPrefixes)
			g_variant_builder_add(&prefixes, "s", prefix.c_str());
		// g_variant_new ends both builders itself. The result is floating, and the WebKit call it
		// is passed to takes it over.
		return g_variant_new("(asas)", &methods, &prefixes);
	}

	// Walks away from the current page until there is no item: a step of -1 reads -1, -2 and so
	// on, a step of 1 reads 1, 2 and so on. The nearest page therefore comes first, and the
	// current one, 0, is in neither list.
	std::vector<WebKitHistoryEntry> History(gint inStep) const
	{
		std::vector<WebKitHistoryEntry> entries;
		WebKitBackForwardList* list = webkit_web_view_get_back_forward_list(fView);
		for (gint i = inStep; WebKitBackForwardListItem* item = webkit_back_forward_list_get_nth_item(list, i); i += inStep)
			entries.push_back({ TextOf(webkit_back_forward_list_item_get_uri(item)), TextOf(webkit_back_forward_list_item_get_title(item)) });
		return entries;
	}

	// An input event for the view's window, from the display's own devices.
	GdkEvent* NewEvent(GdkEventType inType) const
	{
		// The GDK window exists only while the widget is realized. Without it no event is made,
		// and the callers drop the input.
		GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(fView));
		if (!window)
			return nullptr;
		GdkEvent* event = gdk_event_new(inType);
		// The event owns this reference until Dispatch frees it.
		reinterpret_cast<GdkEventAny*>(event)->window = GDK_WINDOW(g_object_ref(window));
		reinterpret_cast<GdkEventAny*>(event)->send_event = TRUE;
		GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
		const bool key = inType == GDK_KEY_PRESS || inType == GDK_KEY_RELEASE;
		// An event from the display would carry its device, and GTK may ask for it, so a made-up
		// one must have it too.
		gdk_event_set_device(event, key ? gdk_seat_get_keyboard(seat) : gdk_seat_get_pointer(seat));
		return event;
	}

	// Handles the event at once, within the call, and frees it: a caller must not use the event
	// afterwards.
	static void Dispatch(GdkEvent* inEvent)
	{
		gtk_main_do_event(inEvent);
		gdk_event_free(inEvent);
	}

	static void OnLoadChanged(WebKitWebView*, WebKitLoadEvent inEvent, gpointer inSelf)
	{
		// The redirect and commit stages between are not reported.
		auto* self = static_cast<VWebKitView*>(inSelf);
		if (inEvent == WEBKIT_LOAD_STARTED)
			self->fOwner->OnLoadBegin();
		else if (inEvent == WEBKIT_LOAD_FINISHED)
			self->fOwner->OnLoadEnd();
	}

	// WebKit emits the finished stage after a failure too, so the owner gets OnLoadError and then
	// OnLoadEnd. The code is -1 when there is no error object.
	static gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* inURI, GError* inError, gpointer inSelf)
	{
		static_cast<VWebKitView*>(inSelf)->fOwner->OnLoadError(TextOf(inURI), inError ? TextOf(inError->message) : std::string(), inError ? inError->code : -1);
		// FALSE leaves the failure to WebKit's own handling, its error page included.
		return FALSE;
	}

	static void OnProgress(WebKitWebView* inView, GParamSpec*, gpointer inSelf)
	{
		static_cast<VWebKitView*>(inSelf)->fOwner->OnLoadProgress(webkit_web_view_get_estimated_load_progress(inView));
	}

	static gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* inDecision, WebKitPolicyDecisionType inType, gpointer inSelf)
	{
		// Decisions on responses are left to WebKit's default.
		if (inType != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && inType != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
			return FALSE;
		WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(inDecision));
		WebKitURIRequest* request = webkit_navigation_action_get_request(action);
		const bool link = webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
		// The owner is asked first in both cases, so it also hears of a link meant for a new
		// window, though its consent opens none. FALSE lets WebKit go on with the navigation.
		if (static_cast<VWebKitView*>(inSelf)->fOwner->OnNavigation(TextOf(webkit_uri_request_get_uri(request)), link) && inType == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
			return FALSE;
		// Refused, or a new window: the area opens none.
		webkit_policy_decision_ignore(inDecision);
		return TRUE;
	}

	static gboolean OnContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer inSelf)
	{
		// TRUE tells WebKit not to show the menu, so the flag is turned round.
		return static_cast<VWebKitView*>(inSelf)->fContextMenu ? FALSE : TRUE;
	}

	// The offscreen window has new content. The owner is only told of it; the pixels are fetched
	// by CopyPixels.
	static gboolean OnDamage(GtkWidget*, GdkEventExpose*, gpointer inSelf)
	{
		static_cast<VWebKitView*>(inSelf)->fOwner->OnDamage();
		return FALSE;
	}

	// "$qz" of the extension: {"method", "parameters"} from the top frame of an allowed page.
	static gboolean OnUserMessage(WebKitWebView* inView, WebKitUserMessage* inMessage, gpointer inSelf)
	{
		if (std::strcmp(webkit_user_message_get_name(inMessage), "qz.call") != 0)
			return FALSE;
		GVariant* parameters = webkit_user_message_get_parameters(inMessage);
		if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE_STRING))
			return FALSE;
		// Keeps the message alive until its reply, which may come long after this handler has
		// returned. The deferred step drops the reference, so the owner should answer exactly
		// once. The answer does not use the view.
		g_object_ref(inMessage);
		// The reply: the answer's kind and the result's JSON; the extension calls the callback.
		static_cast<VWebKitView*>(inSelf)->fOwner->OnBridgeCall(g_variant_get_string(parameters, nullptr), TextOf(webkit_web_view_get_uri(inView)), true, [inMessage](WebKitAnswer inKind, const std::string& inResult) {
			Defer([inMessage, inKind, inResult] {
				// The "(is)" shape is what the extension's OnAnswer expects; it takes any other as
				// a failed call.
				webkit_user_message_send_reply(inMessage, webkit_user_message_new("qz.reply", g_variant_new("(is)", gint32(inKind), inResult.c_str())));
				g_object_unref(inMessage);
			});
		});
		return TRUE;
	}

	// window.webkit.messageHandlers.qz.postMessage(payload): a text is the JSON payload
	// itself, any other value is turned into JSON. The extension hides the handler from
	// sub-frames.
	static gboolean OnScriptMessage(WebKitUserContentManager*, JSCValue* inValue, WebKitScriptMessageReply* inReply, gpointer inSelf)
	{
		auto* self = static_cast<VWebKitView*>(inSelf);
		std::string payload;
		// postMessage('{"a":1}') hands on the text itself, while postMessage({a: 1}) is turned
		// into the same text here. Turning the string into JSON as well would quote it a second
		// time.
		if (jsc_value_is_string(inValue)) {
			gchar* text = jsc_value_to_string(inValue);
			payload = TextOf(text);
			g_free(text);
		} else {
			gchar* json = jsc_value_to_json(inValue, 0);
			payload = TextOf(json);
			g_free(json);
		}
		// The context and the reply must outlive this handler, as the answer is built in the one
		// and sent through the other. Both references are dropped in the deferred step.
		JSCContext* context = JSC_CONTEXT(g_object_ref(jsc_value_get_context(inValue)));
		webkit_script_message_reply_ref(inReply);
		// This road answers null for no result and for a failure.
		self->fOwner->OnBridgeCall(payload, self->GetURI(), true, [context, inReply](WebKitAnswer inKind, const std::string& inResult) {
			Defer([context, inReply, inKind, inResult] {
				JSCValue* answer = inKind == WebKitAnswer::kResult ? jsc_value_new_from_json(context, inResult.c_str()) : nullptr;
				// Covers both an answer of another kind and a result that gave no value.
				if (!answer)
					answer = jsc_value_new_null(context);
				webkit_script_message_reply_return_value(inReply, answer);
				g_object_unref(answer);
				webkit_script_message_reply_unref(inReply);
				g_object_unref(context);
			});
		});
		return TRUE;
	}

	static void OnScriptDone(GObject* inView, GAsyncResult* inResult, gpointer inPending)
	{
		GError* error = nullptr;
		Finish(static_cast<PendingScript*>(inPending), webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(inView), inResult, &error), error);
	}

	static void OnFunctionDone(GObject* inView, GAsyncResult* inResult, gpointer inPending)
	{
		GError* error = nullptr;
		Finish(static_cast<PendingScript*>(inPending), webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(inView), inResult, &error), error);
	}

	// The script's value as JSON (undefined: "null"), or its error's text.
	static void Finish(PendingScript* inPending, JSCValue* inValue, GError* inError)
	{
		// Stands when the value has no JSON form, as with undefined. The call still counts as a
		// success, since ok depends on there being a value at all.
		std::string text = "null";
		const bool ok = inValue != nullptr;
		if (inValue) {
			if (gchar* json = jsc_value_to_json(inValue, 0)) {
				text = json;
				g_free(json);
			}
			g_object_unref(inValue);
		} else {
			text = inError ? TextOf(inError->message) : std::string("the script failed");
		}
		if (inError)
			g_error_free(inError);
		if (VWebKitView* view = inPending->fView) {
			// The record leaves the view's list before the callback runs, and the view is not
			// touched after it, because the callback may destroy the view.
			std::erase(view->fPendingScripts, inPending);
			inPending->fDone(text, ok);
		}
		// The record is freed on both paths, whether or not the view is still there.
		delete inPending;
	}

	// Not owned, and called without a null test: it must outlive the view.
	IWebKitViewOwner* fOwner;
	WebKitWebContext* fContext = nullptr;
	WebKitUserContentManager* fContent = nullptr;
	WebKitWebView* fView = nullptr;
	GtkWidget* fWindow = nullptr;
	// Kept so that the destructor can reach the records and clear their view. The records are
	// freed by Finish, not through this list.
	std::vector<PendingScript*> fPendingScripts;
	int32_t fWidth = 0;
	int32_t fHeight = 0;
	bool fContextMenu = true;
};

// The new view belongs to the caller. On null, outWhy tells why GTK did not start.
IWebKitView* MakeView(IWebKitViewOwner* inOwner, const WebKitBridgeSetup& inBridge, const char* inExtensionFolder, std::string& outWhy)
{
	if (!StartGTK(outWhy))
		return nullptr;
	return new VWebKitView(inOwner, inBridge, inExtensionFolder);
}

void Pump()
{
	std::deque<std::function<void()>> steps;
	// The swap leaves an empty queue behind for steps deferred meanwhile, so the loop ends even if
	// each step defers another.
	steps.swap(Deferred());
	for (; !steps.empty(); steps.pop_front())
		steps.front()();
	// A bounded run: a page that keeps the engine busy does not hold the main task.
	for (int i = 0; i < 64 && g_main_context_iteration(nullptr, FALSE); ++i) {
	}
}

int32_t CountViews() { return sViewCount; }

// The main context between BeginWait and EndWait: prepared, its descriptors handed out.
struct ContextWait {
	// True from a successful BeginWait to its EndWait. The priority and the descriptors below have
	// meaning only in between and must reach GLib's check as prepare and query gave them.
	bool fActive = false;
	gint fPriority = 0;
	std::vector<GPollFD> fDescriptors;
};

ContextWait& Waiting()
{
	// One for the whole process, as is GLib's default main context.
	static ContextWait wait;
	return wait;
}

// BeginWait and EndWait together make one iteration of GLib's main loop, with the polling left to
// the caller. The context belongs to the acquiring thread, so EndWait must be called on that same
// thread.
bool BeginWait(std::vector<pollfd>& outDescriptors, int32_t& outTimeoutMs)
{
	ContextWait& wait = Waiting();
	GMainContext* context = g_main_context_default();
	// Refuses a second wait inside the first, and a context another thread holds. In both cases
	// nothing was acquired, and no EndWait is due.
	if (wait.fActive || !g_main_context_acquire(context))
		return false;
	// Query writes the real value: -1 means wait without limit, and 0 that a source is ready
	// already, which is why prepare's own result is not needed.
	gint timeout = -1;
	(void)g_main_context_prepare(context, &wait.fPriority);
	wait.fDescriptors.resize(16);
	for (;;) {
		// Query returns how many descriptors there are, even beyond the room given. With 16 places
		// and 20 descriptors the vector grows to 20 and the query is repeated; with 5 it is cut to
		// 5.
		const gint count = g_main_context_query(context, wait.fPriority, &timeout, wait.fDescriptors.data(), gint(wait.fDescriptors.size()));
		if (size_t(count) <= wait.fDescriptors.size()) {
			wait.fDescriptors.resize(size_t(count));
			break;
		}
		wait.fDescriptors.resize(size_t(count));
	}
	outDescriptors.clear();
	for (const GPollFD& descriptor : wait.fDescriptors)
		outDescriptors.push_back({ descriptor.fd, short(descriptor.events), 0 });
	outTimeoutMs = timeout;
	wait.fActive = true;
	return true;
}

// Completes the iteration and dispatches what became ready, so the view's signal handlers and the
// owner's callbacks can run inside this call. Without an active wait it does nothing.
void EndWait()
{
	ContextWait& wait = Waiting();
	if (!wait.fActive)
		return;
	// Cleared before anything is dispatched, so an EndWait called from a handler returns at once.
	wait.fActive = false;
	GMainContext* context = g_main_context_default();
	// What is ready now, as GLib's own poll would have found it.
	std::vector<pollfd> polled;
	for (const GPollFD& descriptor : wait.fDescriptors)
		polled.push_back({ descriptor.fd, short(descriptor.events), 0 });
	// The zero timeout only looks and does not block.
	if (!polled.empty())
		(void)::poll(polled.data(), nfds_t(polled.size()), 0);
	// Both lists were filled in the same order, so the results go back by index.
	for (size_t i = 0; i < polled.size(); ++i)
		wait.fDescriptors[i].revents = gushort(polled[i].revents);
	// Check is due even when no descriptor is ready: it ends what prepare began and also finds
	// timers that have run out.
	if (g_main_context_check(context, wait.fPriority, wait.fDescriptors.data(), gint(wait.fDescriptors.size())))
		g_main_context_dispatch(context);
	// Matches the acquire in BeginWait; without it other threads could not take the context.
	g_main_context_release(context);
}

// The functions are matched to the table's fields by position, so their order must follow its
// declaration. The table is static, and the pointer handed out stays valid while the module is
// loaded.
const WebKitModuleEntry kEntry = { &MakeView, &Pump, &CountViews, &BeginWait, &EndWait };

} // namespace

} // namespace ulmo

// The runtime library looks this function up by its plain name, held in kWebKitModuleEntry. C
// linkage keeps the name as written, and the visibility attribute keeps it exported.
extern "C" __attribute__((visibility("default"))) const ulmo::WebKitModuleEntry* QzWebKitModule() { return &ulmo::kEntry; }
