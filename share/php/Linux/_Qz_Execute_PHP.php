<?php
// Runs one PHP call of the program: the script named by _Qz_ScriptPath, or the function named
// by _Qz_FunctionName with the JSON array of _Qz_FunctionParams as its arguments. The result
// of a function goes back in Base64 under X-Qz-FunctionResult; PHP errors and uncaught
// exceptions in X-QzPHP-Error- headers. Prepended by php.ini or run directly: once only.
if (defined('QZ_EXECUTE_PHP_RAN')) {
	return;
}
define('QZ_EXECUTE_PHP_RAN', true);

// Closures, not functions: a file both prepended and run would declare a function twice.
$qz_php_param = function ($name) {
	if (isset($_SERVER[$name])) {
		return $_SERVER[$name];
	}
	$value = getenv($name);
	return $value === false ? '' : $value;
};

$qz_php_report = function ($severity, $message, $file, $line, $code = 0, $trace = '') {
	static $count = 0;
	$count++;
	$suffix = $count > 1 ? '-' . $count : '';
	$clean = function ($text) { return str_replace(array("\r", "\n"), ' ', (string) $text); };
	header('X-QzPHP-Error-Severity' . $suffix . ': ' . $clean($severity), false);
	header('X-QzPHP-Error-Message' . $suffix . ': ' . $clean($message), false);
	header('X-QzPHP-Error-Code' . $suffix . ': ' . $clean($code), false);
	header('X-QzPHP-Error-File' . $suffix . ': ' . $clean($file), false);
	header('X-QzPHP-Error-Line' . $suffix . ': ' . $clean($line), false);
	if ($trace !== '') {
		header('X-QzPHP-Error-Trace' . $suffix . ': ' . $clean($trace), false);
	}
};

if ($qz_php_param('_Qz_IsCalledFromQz') !== 'yes') {
	return;
}

set_error_handler(function ($severity, $message, $file, $line) use ($qz_php_report) {
	if (!(error_reporting() & $severity)) {
		return false;
	}
	$qz_php_report($severity, $message, $file, $line);
	return true;
});

ob_start();
try {
	$script = $qz_php_param('_Qz_ScriptPath');
	$function = $qz_php_param('_Qz_FunctionName');
	if ($script !== '' && $script !== 'php_command') {
		chdir(dirname($script));
		include $script;
	}
	if ($function !== '') {
		$text = $qz_php_param('_Qz_FunctionParams');
		$arguments = $text === '' ? array() : json_decode($text, true);
		if (!is_array($arguments)) {
			throw new InvalidArgumentException('the arguments are no JSON array');
		}
		if (!is_callable($function)) {
			throw new BadFunctionCallException('no function ' . $function);
		}
		$result = call_user_func_array($function, $arguments);
		if (is_array($result) || is_object($result)) {
			$result = json_encode($result);
		} elseif (is_bool($result)) {
			$result = $result ? 'true' : 'false';
		}
		header('X-Qz-FunctionResult: ' . base64_encode((string) $result));
	}
} catch (Throwable $caught) {
	$qz_php_report(E_ERROR, $caught->getMessage(), $caught->getFile(), $caught->getLine(), $caught->getCode(), $caught->getTraceAsString());
}
ob_end_flush();
exit(0);
